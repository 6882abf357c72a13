import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient } from '../../core/api';
import { fakeService, ok, refused } from '../../test/fakeService';
import { OrdersView } from './OrdersView';
import type { Order } from './types';

function order(id: string, fields: Partial<Order> = {}): Order {
  return {
    id,
    order_number: `ORD-2026-12-${id}`,
    customer_name: `عميل ${id}`,
    customer_phone: `0100000${id}`,
    total_amount_piastres: 10000,
    paid_amount_piastres: 4000,
    remaining_amount_piastres: 6000,
    status: 'IN_PRODUCTION',
    payment_status: 'PARTIALLY_PAID',
    created_at: '2026-12-01T09:00:00.000Z',
    ...fields,
  };
}

const ORDERS = [
  order('0001'),
  order('0002', { status: 'READY', paid_amount_piastres: 10000, remaining_amount_piastres: 0, payment_status: 'FULLY_PAID' }),
  order('0003', { status: 'CANCELLED', remaining_amount_piastres: 0 }),
];

function serve() {
  return fakeService({
    'GET /api/v1/orders': ok({ items: ORDERS }),
    'GET /api/v1/customers': ok({ items: [] }),
    'GET /api/v1/products': ok([]),
  });
}

const rowOf = (number: string) => within(screen.getByText(number).closest('tr')!);

beforeEach(async () => {
  for (const path of ['/api/v1/orders', '/api/v1/customers', '/api/v1/products']) await apiClient.invalidateCache(path);
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('the counter on the orders screen', () => {
  it('searches as one types and counts what it shows', async () => {
    serve();
    render(<OrdersView token="tok" />);
    await screen.findByRole('table');
    expect(screen.getByTestId('orders-count').textContent).toBe('عرض 3 من 3 طلب');
    const user = userEvent.setup({ delay: null });
    await user.type(screen.getByPlaceholderText('🔍 البحث برقم الطلب أو اسم العميل أو رقم الهاتف...'), '00000002');
    expect(screen.getByTestId('orders-count').textContent).toBe('عرض 1 من 3 طلب');
    expect(screen.queryByText('ORD-2026-12-0001')).toBeNull();
    await user.clear(screen.getByPlaceholderText(/البحث برقم الطلب/));
    await user.selectOptions(screen.getByLabelText('تصفية حسب الحالة'), 'OWING');
    expect(screen.getByTestId('orders-count').textContent).toBe('عرض 1 من 3 طلب');
  });

  it('offers each action only where it applies', async () => {
    serve();
    render(<OrdersView token="tok" />);
    await screen.findByRole('table');
    expect(rowOf('ORD-2026-12-0001').getByRole('button', { name: 'تحصيل' })).toBeTruthy();
    expect(rowOf('ORD-2026-12-0001').queryByRole('button', { name: 'تسليم' })).toBeNull();
    expect(rowOf('ORD-2026-12-0002').queryByRole('button', { name: 'تحصيل' })).toBeNull();
    expect(rowOf('ORD-2026-12-0002').getByRole('button', { name: 'تسليم' })).toBeTruthy();
    expect(rowOf('ORD-2026-12-0003').queryByRole('button', { name: 'تحصيل' })).toBeNull();
    for (const number of ['ORD-2026-12-0001', 'ORD-2026-12-0002', 'ORD-2026-12-0003']) {
      expect(rowOf(number).getByRole('button', { name: 'طباعة الإيصال' })).toBeTruthy();
    }
  });

  it('collects the remaining amount by default, and a repeat after a lost answer carries the same key', async () => {
    const service = serve();
    const path = 'POST /api/v1/orders/0001/payments';
    service.on(path, 'unreachable');
    render(<OrdersView token="tok" />);
    await screen.findByRole('table');
    const user = userEvent.setup({ delay: null });
    await user.click(rowOf('ORD-2026-12-0001').getByRole('button', { name: 'تحصيل' }));
    const dialog = screen.getByRole('dialog', { name: 'تحصيل دفعة' });
    const amount = within(dialog).getByLabelText('المبلغ المحصّل (جم) *') as HTMLInputElement;
    expect(amount.value).toBe('60.00');
    expect(amount.getAttribute('inputmode')).toBe('decimal');
    await user.selectOptions(within(dialog).getByLabelText('طريقة الدفع *'), 'INSTAPAY');
    await user.click(within(dialog).getByRole('button', { name: 'تأكيد التحصيل' }));
    expect(await within(dialog).findByText(/حدث خطأ بالاتصال/)).toBeTruthy();

    service.on(path, ok(order('0001', { paid_amount_piastres: 10000, remaining_amount_piastres: 0 }), 201));
    await user.click(within(dialog).getByRole('button', { name: 'تأكيد التحصيل' }));
    await screen.findByText('✓ تم تحصيل 60.00 جم على الطلب ORD-2026-12-0001');
    const [first, second] = service.to(path);
    expect(first?.body).toEqual({
      amount: '60.00',
      paymentMethod: 'INSTAPAY',
      idempotencyKey: expect.stringMatching(/^PAY-\d+-[0-9a-z]{5}$/),
    });
    expect(second?.body).toEqual(first?.body);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows the service refusal in the dialog and delivers a ready order', async () => {
    const service = serve();
    service.on('POST /api/v1/orders/0001/payments', refused(400, 'المبلغ المحصّل (70.00 جم) أكبر من المتبقي على الطلب (60.00 جم)'));
    service.on('POST /api/v1/orders/0002/deliver', ok(order('0002', { status: 'DELIVERED' })));
    render(<OrdersView token="tok" />);
    await screen.findByRole('table');
    const user = userEvent.setup({ delay: null });
    await user.click(rowOf('ORD-2026-12-0001').getByRole('button', { name: 'تحصيل' }));
    const dialog = screen.getByRole('dialog');
    await user.clear(within(dialog).getByLabelText('المبلغ المحصّل (جم) *'));
    await user.type(within(dialog).getByLabelText('المبلغ المحصّل (جم) *'), '70');
    await user.click(within(dialog).getByRole('button', { name: 'تأكيد التحصيل' }));
    expect(await within(dialog).findByText(/أكبر من المتبقي على الطلب/)).toBeTruthy();
    await user.click(within(dialog).getByRole('button', { name: 'إلغاء' }));

    await user.click(rowOf('ORD-2026-12-0002').getByRole('button', { name: 'تسليم' }));
    await screen.findByText('✓ تم تسليم الطلب ORD-2026-12-0002');
    expect(service.to('POST /api/v1/orders/0002/deliver')).toHaveLength(1);
  });

  it('"تحصيل وتسليم" refuses less than the remainder before sending anything', async () => {
    const owing = order('0004', { status: 'READY' });
    const service = fakeService({
      'GET /api/v1/orders': ok({ items: [owing] }),
      'GET /api/v1/customers': ok({ items: [] }),
      'GET /api/v1/products': ok([]),
    });
    render(<OrdersView token="tok" />);
    await screen.findByRole('table');
    const user = userEvent.setup({ delay: null });
    await user.click(rowOf('ORD-2026-12-0004').getByRole('button', { name: 'تسليم' }));
    const dialog = screen.getByRole('dialog', { name: 'تحصيل المتبقي وتسليم الطلب' });
    const amount = within(dialog).getByLabelText('المبلغ المحصّل (جم) *');
    await user.clear(amount);
    await user.type(amount, '40');
    await user.click(within(dialog).getByRole('button', { name: 'تحصيل وتسليم' }));
    expect(within(dialog).getByRole('alert').textContent).toContain('المبلغ أقل من المتبقي على الطلب (60.00 جم)');
    expect(service.writes()).toHaveLength(0);
    expect((amount as HTMLInputElement).disabled).toBe(false);
  });

  it('after a collection without the handover, says what was taken, shows the new remainder and refreshes the row', async () => {
    // The list was read before another 20.00 was added to the order: the service still owes 20.00 after 60.00.
    const stale = order('0004', { status: 'READY' });
    const now = order('0004', {
      status: 'READY',
      total_amount_piastres: 12000,
      paid_amount_piastres: 10000,
      remaining_amount_piastres: 2000,
    });
    const service = fakeService({
      'GET /api/v1/orders': ok({ items: [stale] }),
      'GET /api/v1/customers': ok({ items: [] }),
      'GET /api/v1/products': ok([]),
    });
    service.on('POST /api/v1/orders/0004/payments', ok(now, 201));
    service.on('POST /api/v1/orders/0004/deliver', refused(403, 'لا يمكن تسليم الطلب قبل تحصيل المتبقي (20.00 جم)'));
    render(<OrdersView token="tok" />);
    await screen.findByRole('table');
    const user = userEvent.setup({ delay: null });
    await user.click(rowOf('ORD-2026-12-0004').getByRole('button', { name: 'تسليم' }));
    const dialog = screen.getByRole('dialog', { name: 'تحصيل المتبقي وتسليم الطلب' });
    service.on('GET /api/v1/orders', ok({ items: [now] }));
    await user.click(within(dialog).getByRole('button', { name: 'تحصيل وتسليم' }));

    expect(
      await within(dialog).findByText('⚠ تم تحصيل 60.00 جم ولم يُسلَّم الطلب: لا يمكن تسليم الطلب قبل تحصيل المتبقي (20.00 جم)'),
    ).toBeTruthy();
    expect(within(dialog).getByText('20.00 جم', { selector: 'dd' })).toBeTruthy();
    const amount = within(dialog).getByLabelText('المبلغ المحصّل (جم) *') as HTMLInputElement;
    expect(amount.value).toBe('20.00');
    expect(amount.disabled).toBe(false);
    expect(within(dialog).getByRole('button', { name: 'تحصيل وتسليم' })).toBeTruthy();
    const row = () => within(within(screen.getByRole('table')).getByText('ORD-2026-12-0004').closest('tr')!);
    await waitFor(() => expect(row().getByText('20.00 جم')).toBeTruthy());
    expect(row().getByText('100.00 جم')).toBeTruthy();

    // The rest is collected under a new key, and the order is handed over.
    service.on('POST /api/v1/orders/0004/payments', ok({ ...now, paid_amount_piastres: 12000, remaining_amount_piastres: 0 }, 201));
    service.on('POST /api/v1/orders/0004/deliver', ok({ ...now, status: 'DELIVERED' }));
    await user.click(within(dialog).getByRole('button', { name: 'تحصيل وتسليم' }));
    await screen.findByText('✓ تم تسليم الطلب ORD-2026-12-0004');
    const [first, second] = service.to('POST /api/v1/orders/0004/payments');
    expect(first?.body).toMatchObject({ amount: '60.00' });
    expect(second?.body).toMatchObject({ amount: '20.00' });
    expect((second?.body as { idempotencyKey: string }).idempotencyKey).not.toBe(
      (first?.body as { idempotencyKey: string }).idempotencyKey,
    );
  });

  it('tells that an older service does not offer the action instead of failing', async () => {
    const service = serve();
    service.on('POST /api/v1/orders/0002/deliver', refused(404, 'المسار المطلوب غير موجود'));
    service.on('POST /api/v1/orders/0001/payments', { status: 404, text: 'Not Found' });
    render(<OrdersView token="tok" />);
    await screen.findByRole('table');
    const user = userEvent.setup({ delay: null });
    await user.click(rowOf('ORD-2026-12-0002').getByRole('button', { name: 'تسليم' }));
    await waitFor(() =>
      expect(rowOf('ORD-2026-12-0002').getByRole('button', { name: 'هذه الخدمة لا تدعم هذه العملية بعد' })).toHaveProperty(
        'disabled',
        true,
      ),
    );
    await user.click(rowOf('ORD-2026-12-0001').getByRole('button', { name: 'تحصيل' }));
    await user.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'تأكيد التحصيل' }));
    await waitFor(() =>
      expect(rowOf('ORD-2026-12-0001').getByRole('button', { name: 'هذه الخدمة لا تدعم هذه العملية بعد' })).toHaveProperty(
        'disabled',
        true,
      ),
    );
  });
});
