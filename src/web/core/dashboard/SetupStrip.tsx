import { useEffect, useState } from 'react';
import { readSetupProgress, type SetupItemId } from './dashboardApi';
import { SETUP_TEXT } from './labels';

// Once every step is done the strip is gone for good on this device, and its reads with it.
export const SETUP_DONE_KEY = 'qimo_setup_done';

const ITEMS: ReadonlyArray<{ id: SetupItemId; tab: string }> = [
  { id: 'shop', tab: 'admin' },
  { id: 'cash', tab: 'finances' },
  { id: 'products', tab: 'inventory' },
  { id: 'materials', tab: 'inventory' },
  { id: 'staff', tab: 'admin' },
];

function doneBefore(): boolean {
  try {
    return globalThis.localStorage?.getItem(SETUP_DONE_KEY) === '1';
  } catch {
    return false;
  }
}

/** "خطوات تجهيز المحل": what a new shop sets up before its first order, each step ticking itself once the service holds it. */
export function SetupStrip({ token, onNavigate }: { token: string; onNavigate?: (id: string) => void }) {
  const [progress, setProgress] = useState<Record<SetupItemId, boolean> | null>(null);
  const [skip] = useState(doneBefore);

  useEffect(() => {
    if (skip) return;
    let current = true;
    readSetupProgress(token)
      .then((read) => {
        if (!current || !read) return;
        setProgress(read);
        if (Object.values(read).every(Boolean)) {
          try {
            globalThis.localStorage?.setItem(SETUP_DONE_KEY, '1');
          } catch {
            // The strip is read again next time; nothing is lost.
          }
        }
      })
      .catch((error: unknown) => console.error('[Dashboard] Setup steps could not be read:', error));
    return () => {
      current = false;
    };
  }, [token, skip]);

  if (skip || !progress || Object.values(progress).every(Boolean)) return null;
  const done = ITEMS.filter((item) => progress[item.id]).length;

  return (
    <section className="erp-card border-r-4 !border-r-blue-600 p-5" data-testid="setup-strip" aria-labelledby="setup-title">
      <div className="mb-3 flex flex-wrap items-baseline justify-between gap-2">
        <h2 id="setup-title" className="text-lg font-black text-slate-900">
          {SETUP_TEXT.title}
        </h2>
        <span className="text-sm font-bold text-slate-600">{SETUP_TEXT.progress(done, ITEMS.length)}</span>
      </div>
      <p className="mb-3 text-sm text-slate-600">{SETUP_TEXT.intro}</p>
      <ol className="grid grid-cols-1 gap-2 md:grid-cols-2 xl:grid-cols-5">
        {ITEMS.map((item) => {
          const ticked = progress[item.id];
          return (
            <li
              key={item.id}
              data-setup-item={item.id}
              data-done={ticked ? 'true' : 'false'}
              className={`flex flex-col gap-1 rounded-lg border p-3 ${ticked ? 'border-emerald-200 bg-emerald-50' : 'border-slate-200 bg-slate-50'}`}
            >
              <span className="flex items-center gap-2 text-sm font-bold text-slate-900">
                <span
                  aria-hidden="true"
                  className={`flex h-5 w-5 shrink-0 items-center justify-center rounded-full text-xs ${ticked ? 'bg-emerald-500 text-white' : 'border border-slate-300 bg-white'}`}
                >
                  {ticked ? '✓' : ''}
                </span>
                {SETUP_TEXT.items[item.id].label}
                <span className="sr-only">{ticked ? SETUP_TEXT.doneMark : SETUP_TEXT.todoMark}</span>
              </span>
              <span className="text-xs text-slate-600">{SETUP_TEXT.items[item.id].hint}</span>
              {!ticked && onNavigate && (
                <button
                  type="button"
                  className="mt-1 self-start text-xs font-bold text-blue-700 hover:underline"
                  onClick={() => onNavigate(item.tab)}
                >
                  {SETUP_TEXT.items[item.id].action} ←
                </button>
              )}
            </li>
          );
        })}
      </ol>
    </section>
  );
}
