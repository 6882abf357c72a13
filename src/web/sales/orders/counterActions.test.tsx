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
