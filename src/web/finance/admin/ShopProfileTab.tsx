import { useEffect, useId, useRef, useState, type ChangeEvent, type FormEvent } from 'react';
import { BusyLabel, ErrorLine } from '../../core/ui';
import { EMPTY_SHOP_PROFILE, failureMessage, readShopProfile, saveShopProfile, SubmissionKey, type ShopProfile } from './adminApi';
import { SHOP_TEXT } from './labels';

/** The largest logo the service keeps, as a data URL. */
const MAX_LOGO_CHARS = 512 * 1024;

const TEXT_FIELDS: ReadonlyArray<{
  key: Exclude<keyof ShopProfile, 'logoDataUrl'>;
  label: string;
  multiline?: boolean;
  required?: boolean;
}> = [
  { key: 'name', label: SHOP_TEXT.name, required: true },
  { key: 'address', label: SHOP_TEXT.address },
  { key: 'phones', label: SHOP_TEXT.phones },
  { key: 'taxNumber', label: SHOP_TEXT.taxNumber },
  { key: 'commercialRegister', label: SHOP_TEXT.commercialRegister },
  { key: 'receiptFooter', label: SHOP_TEXT.receiptFooter, multiline: true },
  { key: 'whatsappTemplate', label: SHOP_TEXT.whatsappTemplate, multiline: true },
];

function readAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(typeof reader.result === 'string' ? reader.result : '');
    reader.onerror = () => reject(reader.error ?? new Error('read failed'));
    reader.readAsDataURL(file);
  });
}

/** "بيانات المحل": what every receipt prints at its head and foot, and the "order ready" message. */
export function ShopProfileTab({ token }: { token: string }) {
  const [profile, setProfile] = useState<ShopProfile>(EMPTY_SHOP_PROFILE);
  const [loaded, setLoaded] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');
  const key = useRef(new SubmissionKey('SHOP'));
  const ids = useId();

  useEffect(() => {
    let current = true;
    readShopProfile(token)
      .then((read) => {
        if (!current) return;
        setProfile(read);
        setLoaded(true);
      })
      .catch((failure: unknown) => {
        if (!current) return;
        setError(failureMessage(failure, { fallback: SHOP_TEXT.loadFailed }));
      });
    return () => {
      current = false;
    };
  }, [token]);

  async function chooseLogo(event: ChangeEvent<HTMLInputElement>) {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    if (file.type !== 'image/png' && file.type !== 'image/jpeg') {
      setError(SHOP_TEXT.logoType);
      return;
    }
    const url = await readAsDataUrl(file).catch(() => '');
    if (!url) setError(SHOP_TEXT.logoRead);
    else if (url.length > MAX_LOGO_CHARS) setError(SHOP_TEXT.logoTooBig);
    else {
      setError('');
      setProfile((current) => ({ ...current, logoDataUrl: url }));
    }
  }

  async function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (saving) return;
    setSaving(true);
    setError('');
    setNotice('');
    const answer = await saveShopProfile(token, profile, key.current.for(profile));
    setSaving(false);
    if (answer.kind === 'ok') {
      key.current.done();
      if (answer.data) setProfile((current) => ({ ...current, ...answer.data }));
      setNotice(SHOP_TEXT.saved);
    } else setError(failureMessage(answer, { fallback: SHOP_TEXT.saveFailed }));
  }

  return (
    <form onSubmit={(event) => void submit(event)} className="space-y-5" aria-label={SHOP_TEXT.heading}>
      <div>
        <h3 className="text-lg font-black text-slate-900">{SHOP_TEXT.heading}</h3>
        <p className="text-sm text-slate-500">{SHOP_TEXT.intro}</p>
      </div>
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
        {TEXT_FIELDS.map((field) => (
          <div key={field.key} className={field.multiline ? 'md:col-span-2' : undefined}>
            <label className="form-label" htmlFor={`${ids}-${field.key}`}>
              {field.label}
            </label>
            {field.multiline ? (
              <textarea
                id={`${ids}-${field.key}`}
                className="form-input min-h-20"
                value={profile[field.key]}
                disabled={!loaded}
                onChange={(event) => setProfile((current) => ({ ...current, [field.key]: event.target.value }))}
              />
            ) : (
              <input
                id={`${ids}-${field.key}`}
                type="text"
                className="form-input"
                required={field.required}
                value={profile[field.key]}
                disabled={!loaded}
                onChange={(event) => setProfile((current) => ({ ...current, [field.key]: event.target.value }))}
              />
            )}
          </div>
        ))}
      </div>
      <p className="text-xs text-slate-500">{SHOP_TEXT.templateHint}</p>
      <div className="flex flex-wrap items-center gap-4">
        <span className="form-label !mb-0">{SHOP_TEXT.logo}</span>
        {profile.logoDataUrl ? (
          <img src={profile.logoDataUrl} alt={SHOP_TEXT.logo} className="h-14 w-auto rounded border border-slate-200 bg-white p-1" />
        ) : (
          <span className="text-sm text-slate-500">{SHOP_TEXT.noLogo}</span>
        )}
        <label className="btn-secondary cursor-pointer">
          {SHOP_TEXT.chooseLogo}
          <input
            type="file"
            accept="image/png,image/jpeg"
            className="sr-only"
            disabled={!loaded}
            onChange={(event) => void chooseLogo(event)}
          />
        </label>
        {profile.logoDataUrl && (
          <button type="button" className="btn-secondary" onClick={() => setProfile((current) => ({ ...current, logoDataUrl: '' }))}>
            {SHOP_TEXT.removeLogo}
          </button>
        )}
      </div>
      <ErrorLine message={error} />
      {notice && (
        <p className="rounded-lg border border-emerald-200 bg-emerald-50 px-3 py-2 text-sm font-bold text-emerald-800" role="status">
          {notice}
        </p>
      )}
      <div className="flex justify-end">
        <button type="submit" className="btn-primary" disabled={saving || !loaded}>
          <BusyLabel busy={saving} busyText={SHOP_TEXT.saving}>
            {SHOP_TEXT.save}
          </BusyLabel>
        </button>
      </div>
    </form>
  );
}
