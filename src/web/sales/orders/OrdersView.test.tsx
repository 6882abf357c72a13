import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient } from '../../core/api';
import { localStore } from '../../core/store';
import { fakeService, ok, refused, type FakeAnswer } from '../../test/fakeService';
import { OrdersView } from './OrdersView';
import type { Order } from './types';

const ORDERS = 'GET /api/v1/orders';

function order(id: string, fields: Partial<Order> = {}): Order {
  return {
    id,
    order_number: `ORD-2026-12-${id}`,
    customer_name: `عميل ${id}`,
    customer_phone: '0100',
    total_amount_piastres: 0,
    paid_amount_piastres: 0,
    remaining_amount_piastres: 0,
    status: 'CONFIRMED',
    payment_status: 'UNPAID',
    created_at: '2026-08-30T09:15:00.000Z',
    ...fields,
  };
}

const sample: Order[] = [
  order('0001', { total_amount_piastres: 250, paid_amount_piastres: 1, remaining_amount_piastres: 0, payment_status: 'FULLY_PAID' }),
  order('0002', { status: 'CANCELLED', payment_status: 'FULLY_PAID', created_at: null }),
  order('0003', { payment_status: 'SHIPPED' }),
  order('0004', { payment_status: null }),
];

function serveLists(orders: Order[] = sample) {
  return fakeService({
    [ORDERS]: ok({ items: orders }),
    'GET /api/v1/customers': ok({ items: [] }),
    'GET /api/v1/products': ok([]),
  });
}

function rowOf(orderNumber: string) {
  return within(screen.getByText(orderNumber).closest('tr')!);
}

beforeEach(async () => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
  for (const path of ['/api/v1/orders', '/api/v1/customers', '/api/v1/products']) await apiClient.invalidateCache(path);
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('OrdersView table', () => {
  it('shows money in pounds, the status column and the dates', async () => {
    serveLists();
    render(<OrdersView token="tok" />);
    await screen.findByRole('table');

    const first = rowOf('ORD-2026-12-0001');
    expect(first.getByText('2.50 جم')).toBeTruthy();
    expect(first.getByText('0.01 جم')).toBeTruthy();
    expect(first.getByText('0.00 جم')).toBeTruthy();
    expect(first.getByText('مدفوع بالكامل')).toBeTruthy();
    expect(
      first.getByText(new Date('2026-08-30T09:15:00.000Z').toLocaleDateString('ar-EG', { day: 'numeric', month: 'long', year: 'numeric' })),
    ).toBeTruthy();
    expect(first.getByRole('button', { name: '🚫 إلغاء' })).toBeTruthy();

    const cancelled = rowOf('ORD-2026-12-0002');
    expect(cancelled.getByText('ملغي')).toBeTruthy();
    expect(cancelled.queryByText('مدفوع بالكامل')).toBeNull();
    expect(cancelled.queryByRole('button', { name: '🚫 إلغاء' })).toBeNull();
    expect(cancelled.getByRole('button', { name: '🗑️ حذف' })).toBeTruthy();
    expect(cancelled.getByText('—')).toBeTruthy();
    expect(screen.getByText('ORD-2026-12-0002').closest('tr')!.className).toContain('opacity-75');

    expect(rowOf('ORD-2026-12-0003').getByText('SHIPPED')).toBeTruthy();
    expect(rowOf('ORD-2026-12-0004').getByText('غير محدد')).toBeTruthy();
  });

  it('shows the orders when only the products cannot be had; the entry form says its choice is limited', async () => {
    const service = serveLists();
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    service.on('GET /api/v1/products', 'unreachable');
    render(<OrdersView token="tok" />);
    await screen.findByRole('table');
    expect(screen.queryByText('لا توجد طلبيات مسجلة حتى الآن')).toBeNull();
    expect(errors).toHaveBeenCalledWith('[OrdersView] Load error:', expect.anything());
    await userEvent.setup({ delay: null }).click(screen.getByRole('button', { name: /إنشاء طلب جديد/ }));
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByText('قائمة المنتجات غير متاحة دون اتصال — تظهر أنواع الخدمة الأساسية فقط')).toBeTruthy();
    expect(within(dialog).getByRole('option', { name: 'طباعة مجات وسيراميك' })).toBeTruthy();
    cleanup();

    service.on('GET /api/v1/products', ok([]));
    await apiClient.get('/api/v1/customers', 'tok');
    service.on('GET /api/v1/customers', 'unreachable');
    render(<OrdersView token="tok" />);
    await screen.findByRole('table');
    expect(screen.getByText(/يتم عرض الطلبيات المخزنة محلياً بالذاكرة/)).toBeTruthy();
  });
});

describe('a list that cannot be had', () => {
  it.each([
    ['answers 500', refused(500, undefined), 'حدث خطأ داخلي في الخادم، يرجى المحاولة لاحقاً.'],
    ['cannot be reached, nothing cached', 'unreachable' as const, 'تعذر الاتصال بالخادم، حاول مرة أخرى.'],
  ])('never looks like an empty shop when the service %s', async (_case, answer, text) => {
    const service = serveLists();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    service.on(ORDERS, answer as FakeAnswer);
    render(<OrdersView token="tok" />);
    const failure = await screen.findByTestId('load-failure');
    expect(failure.textContent).toContain('تعذر تحميل الطلبات');
    expect(failure.textContent).toContain(text);
    expect(screen.queryByText('لا توجد طلبيات مسجلة حتى الآن')).toBeNull();

    service.on(ORDERS, ok({ items: sample }));
    await userEvent.setup({ delay: null }).click(within(failure).getByRole('button', { name: 'إعادة المحاولة' }));
    await screen.findByRole('table');
    expect(screen.queryByTestId('load-failure')).toBeNull();
  });
});

describe('cancelling an order', () => {
  async function openCancel(user: ReturnType<typeof userEvent.setup>) {
    await screen.findByRole('table');
    await user.click(rowOf('ORD-2026-12-0001').getByRole('button', { name: '🚫 إلغاء' }));
    const dialog = screen.getByRole('dialog', { name: 'إلغاء الطلب (ORD-2026-12-0001)' });
    return { dialog, reason: within(dialog).getByPlaceholderText('مثال: بناءً على طلب العميل / خطأ في المقاسات') };
  }

  it('refuses a blank reason, sends the reason untrimmed, then drops the cached list and loads again', async () => {
    const service = serveLists();
    service.on('POST /api/v1/orders/0001/cancel', ok({ id: '0001' }));
    const user = userEvent.setup({ delay: null });
    render(<OrdersView token="tok" />);
    const { dialog, reason } = await openCancel(user);

    await user.type(reason, '   ');
    await user.click(within(dialog).getByRole('button', { name: 'تأكيد الإلغاء' }));
    expect(within(dialog).getByText('⚠ يرجى كتابة سبب الإلغاء')).toBeTruthy();
    expect(service.to('POST /api/v1/orders/0001/cancel')).toHaveLength(0);

    service.on(ORDERS, ok({ items: [order('0001', { status: 'CANCELLED' })] }));
    await user.type(reason, 'طلب العميل ');
    await user.click(within(dialog).getByRole('button', { name: 'تأكيد الإلغاء' }));

    expect(await screen.findByText('✓ تم إلغاء الطلب ORD-2026-12-0001 بنجاح')).toBeTruthy();
    expect(service.to('POST /api/v1/orders/0001/cancel')[0]).toMatchObject({
      body: { reason: '   طلب العميل ' },
      headers: { authorization: 'Bearer tok', 'content-type': 'application/json' },
    });
    expect(screen.queryByRole('dialog')).toBeNull();
    await waitFor(() => expect(rowOf('ORD-2026-12-0001').getByText('ملغي')).toBeTruthy());
    expect(screen.queryByText('ORD-2026-12-0004')).toBeNull();
    expect(service.to(ORDERS)).toHaveLength(2);

    await user.click(screen.getByRole('button', { name: 'إغلاق' }));
    expect(screen.queryByText(/تم إلغاء الطلب/)).toBeNull();
  });

  it('leaves the list as it was when the reload after a cancel cannot reach the service', async () => {
    const service = serveLists();
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    service.on('POST /api/v1/orders/0001/cancel', ok({}));
    const user = userEvent.setup({ delay: null });
    render(<OrdersView token="tok" />);
    const { dialog, reason } = await openCancel(user);

    service.on(ORDERS, 'unreachable');
    await user.type(reason, 'خطأ');
    await user.click(within(dialog).getByRole('button', { name: 'تأكيد الإلغاء' }));
    await screen.findByText('✓ تم إلغاء الطلب ORD-2026-12-0001 بنجاح');
    await waitFor(() => expect(errors).toHaveBeenCalledWith('[OrdersView] Load error:', expect.anything()));
    expect(await localStore.getCachedQuery('orders')).toBeNull();
    expect(await screen.findByText('ORD-2026-12-0004')).toBeTruthy();
    expect(screen.queryByText(/وضع العمل بدون اتصال/)).toBeNull();
  });

  it.each<[string, FakeAnswer, string]>([
    ['refused with a message', refused(409, 'الطلب ملغي بالفعل'), 'الطلب ملغي بالفعل'],
    ['refused without one', refused(400), 'فشل إلغاء الطلب'],
    ['unreachable', 'unreachable', 'حدث خطأ بالاتصال'],
    ['not JSON', { status: 200, text: 'OK' }, 'حدث خطأ بالاتصال'],
  ])('a cancel %s keeps the dialog open with its message', async (_case, reply, message) => {
    const service = serveLists();
    service.on('POST /api/v1/orders/0001/cancel', reply);
    const user = userEvent.setup({ delay: null });
    render(<OrdersView token="tok" />);
    const { dialog, reason } = await openCancel(user);
    await user.type(reason, 'سبب');
    await user.click(within(dialog).getByRole('button', { name: 'تأكيد الإلغاء' }));
    expect(await within(dialog).findByText(`⚠ ${message}`)).toBeTruthy();
    expect(screen.getByRole('dialog')).toBe(dialog);
  });
});

describe('cancelling an order with money on it', () => {
  const paid = order('0005', {
    total_amount_piastres: 60000,
    paid_amount_piastres: 35000,
    remaining_amount_piastres: 25000,
    payment_status: 'PARTIALLY_PAID',
    payment_method: 'CASH',
  });
  const CANCEL = 'POST /api/v1/orders/0005/cancel';

  async function openCancel(user: ReturnType<typeof userEvent.setup>, number: string) {
    await screen.findByRole('table');
    await user.click(rowOf(number).getByRole('button', { name: '🚫 إلغاء' }));
    return screen.getByRole('dialog', { name: `إلغاء الطلب (${number})` });
  }

  it('names what goes back and how, and keeps the deposit when asked to', async () => {
    const service = serveLists([paid]);
    service.on(
      'GET /api/v1/orders/0005',
      ok({
        ...paid,
        collected_by_method: [
          { method: 'CASH', amount_piastres: 25000 },
          { method: 'INSTAPAY', amount_piastres: 10000 },
        ],
      }),
    );
    service.on(CANCEL, ok({ id: '0005' }));
    const user = userEvent.setup({ delay: null });
    render(<OrdersView token="tok" user={{ username: 'manager', roles: ['MANAGER'] }} />);
    const dialog = await openCancel(user, 'ORD-2026-12-0005');
    expect(within(dialog).getByText('ماذا يحدث للمبلغ المدفوع (350.00 جم)؟')).toBeTruthy();
    expect((within(dialog).getByLabelText('ردّ المبلغ للعميل') as HTMLInputElement).checked).toBe(true);
    expect(await within(dialog).findByText('سيُرد للعميل 350.00 جم: 250.00 جم نقداً و100.00 جم عبر إنستاباي')).toBeTruthy();

    await user.click(within(dialog).getByLabelText('الاحتفاظ بالمبلغ المدفوع'));
    expect(within(dialog).getByTestId('cancel-money').textContent).toBe('لن يُرد شيء للعميل؛ يبقى 350.00 جم إيراداً للمحل');
    await user.type(within(dialog).getByPlaceholderText('مثال: بناءً على طلب العميل / خطأ في المقاسات'), 'عدل عن الطلب');
    await user.click(within(dialog).getByRole('button', { name: 'تأكيد الإلغاء' }));
    await screen.findByText('✓ تم إلغاء الطلب ORD-2026-12-0005 بنجاح');
    expect(service.to(CANCEL)[0]?.body).toEqual({ reason: 'عدل عن الطلب', returnMaterialsToInventory: true, keepPaid: true });
  });

  it('names the amount under the order method when the split cannot be read', async () => {
    serveLists([paid]);
    const user = userEvent.setup({ delay: null });
    render(<OrdersView token="tok" />);
    const dialog = await openCancel(user, 'ORD-2026-12-0005');
    expect(within(dialog).getByTestId('cancel-money').textContent).toBe('سيُرد للعميل 350.00 جم نقداً');
  });

  it('tells a cashier a paid order is for the manager to cancel, and lets the cashier cancel an unpaid one', async () => {
    const service = serveLists([paid, order('0006')]);
    service.on('POST /api/v1/orders/0006/cancel', ok({ id: '0006' }));
    const user = userEvent.setup({ delay: null });
    render(<OrdersView token="tok" user={{ username: 'cashier', roles: ['CASHIER'] }} />);
    const dialog = await openCancel(user, 'ORD-2026-12-0005');
    expect(within(dialog).getByRole('alert').textContent).toContain('إلغاء طلب عليه مبالغ محصلة من صلاحية المدير فقط');
    expect(within(dialog).queryByRole('button', { name: 'تأكيد الإلغاء' })).toBeNull();
    expect(within(dialog).queryByText('ردّ المبلغ للعميل')).toBeNull();
    await user.click(within(dialog).getByRole('button', { name: 'تراجع' }));

    const unpaid = await openCancel(user, 'ORD-2026-12-0006');
    expect(within(unpaid).queryByText(/المبلغ المدفوع/)).toBeNull();
    await user.type(within(unpaid).getByPlaceholderText('مثال: بناءً على طلب العميل / خطأ في المقاسات'), 'خطأ');
    await user.click(within(unpaid).getByRole('button', { name: 'تأكيد الإلغاء' }));
    await screen.findByText('✓ تم إلغاء الطلب ORD-2026-12-0006 بنجاح');
    expect(service.to('POST /api/v1/orders/0006/cancel')[0]?.body).toMatchObject({ keepPaid: false });
    expect(service.to(CANCEL)).toHaveLength(0);
  });
});

describe('deleting an order', () => {
  const DELETE = 'DELETE /api/v1/orders/0002';

  async function typeWordAndSubmit(user: ReturnType<typeof userEvent.setup>, word: string) {
    await screen.findByRole('table');
    await user.click(rowOf('ORD-2026-12-0002').getByRole('button', { name: '🗑️ حذف' }));
    const dialog = screen.getByRole('dialog', { name: '⚠️ حذف الطلب نهائيًا (ORD-2026-12-0002)' });
    await user.type(within(dialog).getByPlaceholderText('اكتب كلمة: حذف'), word);
    await user.click(within(dialog).getByRole('button', { name: 'حذف نهائي الآن' }));
    return dialog;
  }

  it.each([['احذف'], ['delete'], ['ح ذف']])('refuses the word %j without a request', async (word) => {
    const service = serveLists();
    const user = userEvent.setup({ delay: null });
    render(<OrdersView token="tok" />);
    const dialog = await typeWordAndSubmit(user, word);
    expect(within(dialog).getByText('⚠ يرجى كتابة كلمة "حذف" للتأكيد النهائي')).toBeTruthy();
    expect(service.to(DELETE)).toHaveLength(0);
  });

  it.each<[string, string, FakeAnswer, string]>([
    [
      'the word with blanks around it, answer with a message',
      ' حذف ',
      ok({ message: 'تم حذف الطلب ORD-2026-12-0002' }),
      '✓ تم حذف الطلب ORD-2026-12-0002',
    ],
    ['the bare word, answer without a message', 'حذف', ok(null), '✓ تم حذف الطلب نهائيًا'],
  ])('deletes after %s', async (_case, word, reply, notice) => {
    const service = serveLists();
    service.on(DELETE, reply);
    const user = userEvent.setup({ delay: null });
    render(<OrdersView token="tok" />);
    await screen.findByRole('table');
    service.on(ORDERS, ok({ items: sample.filter((o) => o.id !== '0002') }));
    await typeWordAndSubmit(user, word);
    expect(await screen.findByText(notice)).toBeTruthy();
    await waitFor(() => expect(screen.queryByText('ORD-2026-12-0002')).toBeNull());
    expect(await screen.findByText('ORD-2026-12-0001')).toBeTruthy();
    const sent = service.to(DELETE);
    expect(sent).toHaveLength(1);
    expect(sent[0]!.body).toBeUndefined();
    expect(sent[0]!.headers['content-type']).toBeUndefined();
    expect(sent[0]!.headers.authorization).toBe('Bearer tok');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(service.to(ORDERS)).toHaveLength(2);
  });

  it.each<[string, FakeAnswer, string]>([
    ['refused by role', refused(403, 'غير مصرح لك بحذف الطلبات'), 'غير مصرح لك بحذف الطلبات'],
    ['refused without a message', refused(404), 'فشل حذف الطلب'],
    ['unreachable', 'unreachable', 'حدث خطأ بالاتصال'],
  ])('a delete %s keeps the dialog open with its message', async (_case, reply, message) => {
    const service = serveLists();
    service.on(DELETE, reply);
    const user = userEvent.setup({ delay: null });
    render(<OrdersView token="tok" />);
    const dialog = await typeWordAndSubmit(user, 'حذف');
    expect(await within(dialog).findByText(`⚠ ${message}`)).toBeTruthy();
  });
});
