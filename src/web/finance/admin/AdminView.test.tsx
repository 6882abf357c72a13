import { cleanup, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DirectResult } from './adminApi';

const request = vi.hoisted(() => vi.fn());
vi.mock('../../core/api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../core/api')>()),
  directRequest: request,
}));

import { AdminView } from './AdminView';

const ok = (data: unknown): DirectResult => ({ kind: 'ok', status: 200, data, envelope: { success: true, data } });

const users = [
  {
    id: 1,
    username: 'admin',
    full_name: 'المدير',
    email: 'a@qimo.eg',
    phone: null,
    is_active: 1,
    roles: ['ADMIN'],
    created_at: '2026-01-02T10:00:00Z',
  },
  {
    id: 2,
    username: 'mona',
    full_name: 'منى',
    email: null,
    phone: '0100',
    is_active: 0,
    roles: ['MANAGER', 'CASHIER'],
    created_at: '2026-01-03T10:00:00Z',
  },
  { id: 3, username: 'omar', full_name: 'عمر', email: null, phone: null, is_active: true, roles: [], created_at: '2026-01-04T10:00:00Z' },
];
const workflows = [
  { id: 5, name: 'مسار البانر', product_type: 'BANNER' },
  {
    id: 6,
    name: 'مسار المجات',
    product_type: 'MUG',
    steps: [{ id: 61, step_order: 1, step_name: 'طباعة', required_role: 'WORKER' }],
  },
];

let writes: Array<{ path: string; method: string; body: unknown }>;
let writeAnswers: DirectResult[];

beforeEach(() => {
  writes = [];
  writeAnswers = [];
  request.mockReset().mockImplementation(async (path: string, options: { method?: string; body?: unknown }) => {
    if (!options.method || options.method === 'GET') return path === '/api/v1/users' ? ok({ items: users }) : ok(workflows);
    writes.push({ path, method: options.method, body: options.body });
    return writeAnswers.shift() ?? ok({});
  });
});
afterEach(cleanup);

describe('AdminView users', () => {
  it('a list the service fails to give shows the failure with a retry, never an empty list', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    request.mockImplementation(async (path: string) =>
      path === '/api/v1/users' ? { kind: 'refused', status: 500, message: null, envelope: { success: false } } : ok(workflows),
    );
    render(<AdminView token="t" />);
    const failure = await screen.findByTestId('load-failure');
    expect(failure.textContent).toContain('حدث خطأ داخلي في الخادم، يرجى المحاولة لاحقاً.');
    expect(screen.queryByText('منى')).toBeNull();

    request.mockImplementation(async (path: string) => (path === '/api/v1/users' ? ok({ items: users }) : ok(workflows)));
    await userEvent.setup({ delay: null }).click(within(failure).getByRole('button', { name: 'إعادة المحاولة' }));
    await screen.findByText('منى');
    expect(screen.queryByTestId('load-failure')).toBeNull();
  });

  it('lists users with their first role and status, and edits one sending booleans, nulls and the roles it holds', async () => {
    const user = userEvent.setup({ delay: null });
    render(<AdminView token="t" />);
    const row = (await screen.findByText('منى')).closest('tr')!;
    expect(within(row).getByText('مشرف ورشة (Manager)')).toBeTruthy();
    expect(within(row).getByText('معطل')).toBeTruthy();
    expect(within(screen.getByText('عمر').closest('tr')!).getByText('موظف')).toBeTruthy();

    await user.click(within(row).getByText('✏️ تعديل'));
    const dialog = screen.getByRole('dialog', { name: 'تعديل بيانات المستخدم (mona)' });
    expect((within(dialog).getByRole('checkbox') as HTMLInputElement).checked).toBe(false);
    expect((within(dialog).getByLabelText('الدور والصلاحيات *') as HTMLSelectElement).value).toBe('MANAGER');
    await user.click(within(dialog).getByRole('checkbox'));
    await user.clear(within(dialog).getByLabelText('رقم الهاتف'));
    await user.click(within(dialog).getByText('حفظ التغييرات'));

    await screen.findByText('✓ تم تعديل بيانات المستخدم بنجاح');
    expect(writes).toEqual([
      {
        path: '/api/v1/users/2',
        method: 'PATCH',
        body: { fullName: 'منى', email: null, phone: null, is_active: true, roleNames: ['MANAGER', 'CASHIER'] },
      },
    ]);
    expect(screen.queryByRole('dialog')).toBeNull();

    await user.click(within(screen.getByText('عمر').closest('tr')!).getByText('✏️ تعديل'));
    expect((screen.getByLabelText('الدور والصلاحيات *') as HTMLSelectElement).value).toBe('WORKER');
    // Opening a dialog resets the form, which empties the notices.
    expect(screen.queryByText('✓ تم تعديل بيانات المستخدم بنجاح')).toBeNull();
  });

  it('catches mismatched passwords before sending, shows a refusal in the open dialog, then creates the user', async () => {
    const user = userEvent.setup({ delay: null });
    render(<AdminView token="t" />);
    await user.click(await screen.findByText('إضافة مستخدم جديد'));
    const dialog = screen.getByRole('dialog', { name: 'إضافة مستخدم جديد للنظام' });
    expect((within(dialog).getByLabelText('الدور والصلاحيات *') as HTMLSelectElement).value).toBe('CASHIER');
    expect((within(dialog).getByLabelText('البريد الإلكتروني (اختياري)') as HTMLInputElement).type).toBe('email');
    await user.type(within(dialog).getByLabelText('اسم المستخدم (Username) *'), 'cashier_ahmed');
    await user.type(within(dialog).getByLabelText('الاسم بالكامل *'), 'أحمد محمد');
    await user.type(within(dialog).getByLabelText('كلمة المرور *'), 'secret1');
    await user.type(within(dialog).getByLabelText('تأكيد كلمة المرور *'), 'secret2');
    await user.click(within(dialog).getByText('إنشاء المستخدم'));
    expect(screen.getByText('كلمات المرور غير متطابقة')).toBeTruthy();
    expect(writes).toEqual([]);

    await user.clear(within(dialog).getByLabelText('تأكيد كلمة المرور *'));
    await user.type(within(dialog).getByLabelText('تأكيد كلمة المرور *'), 'secret1');
    writeAnswers.push(
      { kind: 'refused', status: 409, message: 'اسم المستخدم مستخدم بالفعل', envelope: {} },
      { kind: 'unreachable', error: new TypeError('x') },
    );
    await user.click(within(dialog).getByText('إنشاء المستخدم'));
    await screen.findByText('اسم المستخدم مستخدم بالفعل');
    await user.click(within(dialog).getByText('إنشاء المستخدم'));
    await screen.findByText('حدث خطأ بالاتصال');
    expect(screen.getByRole('dialog')).toBeTruthy();

    await user.click(within(dialog).getByText('إنشاء المستخدم'));
    await screen.findByText('✓ تم إضافة المستخدم بنجاح');
    expect(writes.at(-1)).toEqual({
      path: '/api/v1/users',
      method: 'POST',
      body: { username: 'cashier_ahmed', password: 'secret1', fullName: 'أحمد محمد', email: null, phone: null, roleNames: ['CASHIER'] },
    });
  });
});

describe('AdminView workflows', () => {
  it('edits a workflow without steps from the four defaults and saves the non-blank ones in order', async () => {
    const user = userEvent.setup({ delay: null });
    render(<AdminView token="t" />);
    await user.click(await screen.findByText('⚙️ مسارات الإنتاج الديناميكية (Workflows)'));
    const [bare, mugs] = screen.getAllByTestId('workflow-card');
    expect(within(bare!).getByText('المراحل الحالية (0 مراحل):')).toBeTruthy();
    expect(within(bare!).getByText(/لا تزال هذه الفئة بدون مراحل تشغيل محددة\. انقر فوق "إعداد الخطوات" لإضافتها\./)).toBeTruthy();
    expect(within(mugs!).getByText('المراحل الحالية (1 مراحل):')).toBeTruthy();

    await user.click(within(bare!).getByText('⚙️ إعداد الخطوات'));
    const dialog = screen.getByRole('dialog', { name: 'تعديل مراحل مسار التشغيل: مسار البانر (BANNER)' });
    expect(within(dialog).getAllByTestId('step-draft')).toHaveLength(4);
    await user.click(within(dialog).getByLabelText('حذف المرحلة 2'));
    await user.click(within(dialog).getByText('+ إضافة مرحلة جديدة'));
    expect((within(dialog).getByLabelText('دور المرحلة 4') as HTMLSelectElement).value).toBe('WORKER');
    await user.type(within(dialog).getByLabelText('اسم المرحلة 4'), '   ');
    await user.selectOptions(within(dialog).getByLabelText('دور المرحلة 1'), 'MANAGER');
    await user.click(within(dialog).getByText('حفظ مراحل المسار'));

    await screen.findByText('✓ تم تحديث مسار التشغيل وخطواته بنجاح');
    expect(writes).toEqual([
      {
        path: '/api/v1/workflows/5',
        method: 'PATCH',
        body: {
          name: 'مسار البانر',
          steps: [
            { stepName: 'مرحلة التصميم والتأكيد', requiredRole: 'MANAGER' },
            { stepName: 'مرحلة الفحص والجودة', requiredRole: 'MANAGER' },
            { stepName: 'جاهز للتسليم', requiredRole: 'CASHIER' },
          ],
        },
      },
    ]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('AdminView updates', () => {
  it('outside the desktop shell the check ends in the red panel with the raw error, and the button is free again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const user = userEvent.setup({ delay: null });
    render(<AdminView token="t" />);
    await user.click(await screen.findByText('🔄 التحديثات والنظام'));
    await user.click(screen.getByText('فحص التحديثات الآن'));
    const panel = await screen.findByTestId('update-status');
    expect(panel.dataset.type).toBe('ERROR');
    expect(panel.textContent).toContain('فحص التحديثات المباشرة متاح فقط داخل تطبيق سطح المكتب (Desktop App).');
    expect(within(panel).getByText('Browser Environment').getAttribute('dir')).toBe('ltr');
    expect((screen.getByText('فحص التحديثات الآن').closest('button') as HTMLButtonElement).disabled).toBe(false);
  });
});
