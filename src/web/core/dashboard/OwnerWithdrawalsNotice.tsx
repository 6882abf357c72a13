import { WITHDRAWALS_TEXT as TEXT } from './labels';

export function OwnerWithdrawalsNotice({ total }: { total: string | number | null | undefined }) {
  const shown = total === undefined || total === null || total === '' ? TEXT.none : String(total);
  return (
    <section
      className="flex flex-col gap-4 rounded-xl border border-amber-200 bg-amber-50 p-5 md:flex-row md:items-center md:justify-between"
      data-testid="owner-withdrawals"
    >
      <div>
        <h3 className="flex items-center gap-2 text-sm font-black text-amber-900">
          <span className="h-2 w-2 rounded-full bg-amber-500" aria-hidden="true" />
          {TEXT.title}
        </h3>
        <p className="mt-1 text-xs leading-relaxed text-amber-800">{TEXT.explanation}</p>
      </div>
      <div className="shrink-0 rounded-lg border border-amber-200 bg-white px-4 py-2 text-sm">
        <span className="text-slate-500">{TEXT.total}</span> <span className="font-black text-slate-900">{shown}</span>
      </div>
    </section>
  );
}
