import { useEffect, useId, useRef, useState, type FormEvent } from 'react';
import { BusyLabel, Field, FormError, Notice, NumericInput } from '../../core/ui';
import { CATEGORY_FORM_LABELS } from '../finances/labels';
import { CATEGORY_CODES } from '../finances/types';
import { readPayoutRules, savePayoutRules } from '../../sales/shifts';
import { SubmissionKey } from './adminApi';

const TEXT = {
  heading: 'الصرف من الدرج',
  intro: 'ما يجوز للكاشير صرفه نقداً من درج ورديته (مصروفات صغيرة)، ويُسجل كل صرف في سجل الرقابة. حد صفر يمنع الصرف.',
  cap: 'الحد الأقصى للمرة الواحدة (جم)',
  categories: 'البنود المسموحة',
  save: 'حفظ حدود الصرف',
  saving: 'جاري الحفظ...',
  saved: 'تم حفظ حدود الصرف من الدرج',
  failed: 'تعذر حفظ حدود الصرف من الدرج',
  loadFailed: 'تعذر قراءة حدود الصرف من الدرج',
} as const;

/** The owner's limits on what a cashier may pay out of the drawer: a cap per payout and the expense categories. */
export function DrawerPayoutRules({ token }: { token: string }) {
  const [cap, setCap] = useState('');
  const [categories, setCategories] = useState<string[]>([]);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');
  const [busy, setBusy] = useState(false);
  const key = useRef(new SubmissionKey('PAYOUT-RULES'));
  const capId = useId();

  useEffect(() => {
    let current = true;
    void readPayoutRules(token).then((answer) => {
      if (!current) return;
      if (answer.kind !== 'ok') return setError(TEXT.loadFailed);
      setCap((answer.data.capPiastres / 100).toFixed(2));
      setCategories(answer.data.categories);
    });
    return () => {
      current = false;
    };
  }, [token]);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    const values = { cap: cap.trim() || '0', categories };
    setBusy(true);
    setError('');
    setNotice('');
    const answer = await savePayoutRules(token, { ...values, idempotencyKey: key.current.for(values) });
    setBusy(false);
    if (answer.kind === 'ok') {
      key.current.done();
      setNotice(TEXT.saved);
    } else setError(answer.kind === 'refused' ? answer.message || TEXT.failed : TEXT.failed);
  }

  const toggle = (code: string) =>
    setCategories((chosen) => (chosen.includes(code) ? chosen.filter((c) => c !== code) : [...chosen, code]));

  return (
    <form onSubmit={(event) => void submit(event)} className="mt-8 space-y-4 border-t border-slate-200 pt-6" aria-label={TEXT.heading}>
      <div>
        <h3 className="text-lg font-black text-slate-900">{TEXT.heading}</h3>
        <p className="text-sm text-slate-500">{TEXT.intro}</p>
      </div>
      <Field label={TEXT.cap} htmlFor={capId}>
        <NumericInput id={capId} value={cap} onChange={setCap} placeholder="0.00" />
      </Field>
      <fieldset>
        <legend className="form-label">{TEXT.categories}</legend>
        <div className="flex flex-wrap gap-4">
          {CATEGORY_CODES.map((code) => (
            <label key={code} className="flex items-center gap-2 text-sm font-bold text-slate-700">
              <input type="checkbox" checked={categories.includes(code)} onChange={() => toggle(code)} />
              {CATEGORY_FORM_LABELS[code]}
            </label>
          ))}
        </div>
      </fieldset>
      <FormError message={error} />
      <Notice kind="success" message={notice} onDismiss={() => setNotice('')} />
      <button type="submit" className="btn-primary" disabled={busy}>
        <BusyLabel busy={busy} busyText={TEXT.saving}>
          {TEXT.save}
        </BusyLabel>
      </button>
    </form>
  );
}
