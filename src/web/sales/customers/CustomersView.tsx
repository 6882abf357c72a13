import { useCallback, useEffect, useState, type FormEvent } from 'react';
import { apiClient, directRequest } from '../../core/api';
import { FormError, LoadingCard, Modal, OfflineBanner, PageHeader, PlusIcon, formatDateNumeric, toWesternDigits } from '../../core/ui';
import { filterCustomers, type Customer } from './customer';

const TEXT = {
  loading: 'جاري تحميل سجل العملاء والدليل...',
  title: 'سجل العملاء ودليل الاتصال',
  subtitle: 'إدارة بيانات العملاء والشركات والجهات المستفيدة ومعاملاتهم النقدية',
  add: 'إضافة عميل جديد',
  offline: 'وضع العمل بدون اتصال — يتم عرض قائمة العملاء المسجلة محلياً بالذاكرة',
  searchPlaceholder: '🔍 البحث باسم العميل أو رقم الهاتف...',
  total: 'إجمالي العملاء: ',
  empty: 'لا يوجد عملاء مطبقين للمعاينة',
  noPhone: 'غير مسجل',
  noAddress: '—',
  active: 'نشط',
  required: 'يرجى ملء اسم العميل ورقم الهاتف الرئيسي',
  refused: 'حدث خطأ أثناء إضافة العميل',
  unreachable: 'تعذر الاتصال بالخادم لإضافة العميل',
  cancel: 'إلغاء',
  save: 'حفظ البيانات',
  saving: 'جاري الحفظ...',
} as const;

const COLUMNS = ['اسم العميل', 'رقم الهاتف', 'العنوان / الملاحظات', 'تاريخ التسجيل', 'الحالة'] as const;

interface CustomerForm {
  name: string;
  phone: string;
  address: string;
}

const EMPTY_FORM: CustomerForm = { name: '', phone: '', address: '' };

interface CustomerList {
  items?: Customer[];
}

/** The customer register: the cached list, a search over it, and the add dialog. */
export function CustomersView({ token }: { token: string }) {
  const [customers, setCustomers] = useState<Customer[]>([]);
  const [loading, setLoading] = useState(true);
  const [search, setSearch] = useState('');
  const [offline, setOffline] = useState(false);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [form, setForm] = useState<CustomerForm>(EMPTY_FORM);
  const [saving, setSaving] = useState(false);
  const [formError, setFormError] = useState('');

  const loadCustomers = useCallback(async () => {
    setLoading(true);
    try {
      const answer = await apiClient.get<CustomerList | null>('/api/v1/customers', token);
      if (Array.isArray(answer.data?.items)) setCustomers(answer.data.items);
      setOffline(answer._isOfflineCache);
    } catch (error) {
      console.error('[CustomersView] Error loading customers:', error);
    } finally {
      setLoading(false);
    }
  }, [token]);

  useEffect(() => {
    void loadCustomers();
  }, [loadCustomers]);

  async function handleSubmit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    setFormError('');
    if (!form.name || !form.phone) {
      setFormError(TEXT.required);
      return;
    }
    setSaving(true);
    try {
      const answer = await directRequest('/api/v1/customers', {
        token,
        method: 'POST',
        body: { name: form.name, phone: form.phone, address: form.address },
      });
      if (answer.kind === 'ok') {
        setDialogOpen(false);
        setForm(EMPTY_FORM);
        void loadCustomers();
      } else if (answer.kind === 'refused') {
        setFormError(answer.message || TEXT.refused);
      } else {
        setFormError(TEXT.unreachable);
      }
    } finally {
      setSaving(false);
    }
  }

  if (loading) return <LoadingCard text={TEXT.loading} />;

  const shown = filterCustomers(customers, search);
  const today = new Date().toISOString();

  return (
    <div className="space-y-6">
      <PageHeader
        title={TEXT.title}
        subtitle={TEXT.subtitle}
        actionLabel={TEXT.add}
        actionIcon={PlusIcon}
        onAction={() => setDialogOpen(true)}
      />

      {offline && <OfflineBanner text={TEXT.offline} />}

      <div className="erp-card flex flex-col gap-3 p-4 md:flex-row md:items-center md:justify-between">
        <input
          type="search"
          aria-label="البحث باسم العميل أو رقم الهاتف"
          className="form-input md:max-w-md"
          placeholder={TEXT.searchPlaceholder}
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
        <span className="text-sm font-bold text-slate-600">
          {TEXT.total}
          {customers.length}
        </span>
      </div>

      <div className="erp-card overflow-x-auto" tabIndex={0} role="region" aria-label="جدول العملاء">
        {shown.length === 0 ? (
          <p className="p-10 text-center text-sm font-semibold text-slate-500">{TEXT.empty}</p>
        ) : (
          <table className="qimo-table">
            <thead>
              <tr>
                {COLUMNS.map((column) => (
                  <th key={column}>{column}</th>
                ))}
              </tr>
            </thead>
            <tbody>
              {shown.map((customer) => (
                <tr key={customer.id}>
                  <td className="font-bold">{customer.name}</td>
                  <td>
                    {customer.phone ? (
                      <span dir="ltr" className="font-mono">
                        {customer.phone}
                      </span>
                    ) : (
                      <span className="text-slate-400">{TEXT.noPhone}</span>
                    )}
                  </td>
                  <td>{customer.address || TEXT.noAddress}</td>
                  <td>{formatDateNumeric(customer.createdAt || today)}</td>
                  <td>
                    <span className="badge badge-success">{TEXT.active}</span>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>

      {/* Closing keeps the typed values and the last error for the next opening. */}
      <Modal open={dialogOpen} title={TEXT.add} onClose={() => setDialogOpen(false)} size="md">
        <form onSubmit={handleSubmit} className="space-y-4">
          <CustomerField
            label="اسم العميل / الشركة *"
            placeholder="مثال: مطبعة الشروق / شركة النور"
            required
            value={form.name}
            onChange={(name) => setForm((current) => ({ ...current, name }))}
          />
          <CustomerField
            label="رقم الهاتف / الموبايل *"
            placeholder="مثال: 01012345678"
            required
            value={form.phone}
            onChange={(phone) => setForm((current) => ({ ...current, phone: toWesternDigits(phone) }))}
          />
          <CustomerField
            label="العنوان / المقر"
            placeholder="مثال: مدينة نصر، القاهرة"
            value={form.address}
            onChange={(address) => setForm((current) => ({ ...current, address }))}
          />
          <FormError message={formError} />
          <div className="flex justify-end gap-3 pt-2">
            <button type="button" className="btn-secondary" onClick={() => setDialogOpen(false)}>
              {TEXT.cancel}
            </button>
            <button type="submit" className="btn-primary" disabled={saving}>
              {saving ? TEXT.saving : TEXT.save}
            </button>
          </div>
        </form>
      </Modal>
    </div>
  );
}

interface CustomerFieldProps {
  label: string;
  placeholder: string;
  value: string;
  required?: boolean;
  onChange: (value: string) => void;
}

function CustomerField({ label, placeholder, value, required = false, onChange }: CustomerFieldProps) {
  return (
    <label className="block">
      <span className="form-label">{label}</span>
      <input
        type="text"
        className="form-input"
        placeholder={placeholder}
        required={required}
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
    </label>
  );
}
