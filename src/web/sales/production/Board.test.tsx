import { cleanup, configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { forgetKept } from '../../core/api';
import type { SignedInUser } from '../../core/auth';
import { fakeService, ok, type FakeService } from '../../test/fakeService';
import { COMPACT_KEY } from './BoardControls';
import { dayKey } from './boardOrder';
import { BOARD_PATH } from './productionApi';
import { ProductionView } from './ProductionView';

vi.setConfig({ testTimeout: 20_000 });
configure({ asyncUtilTimeout: 5000 });

const DAY = 24 * 60 * 60 * 1000;
const day = (offset: number) => dayKey(new Date(Date.now() + offset * DAY));
const step = (id: string, order: number, name: string, role: string, status = 'PENDING') => ({
  id: `e-${id}`,
  step_definition_id: id,
  step_order: order,
  step_name: name,
  required_role: role,
  status,
});

function job(id: string, extra: Record<string, unknown>) {
  return {
    id,
    status: 'IN_PROGRESS',
    workflow_name: 'مسار',
    order_number: `ORD-${id}`,
    customer_name: `عميل ${id}`,
    item_description: `بند ${id}`,
    product_type: 'MUG',
    quantity_scaled: 2000,
    order_created_at: new Date(Date.now() - 3 * DAY).toISOString(),
    dueDate: null,
    current_step_id: 'p',
    steps: [step('p', 1, 'طباعة', 'WORKER')],
    ...extra,
  };
}

// Listed by the service in its own order; the board puts the promises first.
const LIST = {
  items: [
    job('old', { order_created_at: new Date(Date.now() - 9 * DAY).toISOString() }),
    job('later', { dueDate: day(5) }),
    job('today', { dueDate: day(0) }),
    job('late', {
      dueDate: day(-2),
      product_name: 'بانر فليكس',
      default_unit: 'متر مربع',
      width_cm: 300,
      height_cm: 200,
      current_step_id: 'd',
      steps: [step('d', 1, 'تجهيز التصميم', 'DESIGNER'), step('p', 2, 'طباعة', 'WORKER')],
    }),
  ],
};

const worker: SignedInUser = { username: 'w', roles: ['WORKER'] };
let service: FakeService;

beforeEach(async () => {
  await forgetKept(BOARD_PATH);
  localStorage.removeItem(COMPACT_KEY);
  service = fakeService();
  service.on(`GET ${BOARD_PATH}`, { body: { success: true, data: LIST }, headers: { ETag: '"v1"' } });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const cardOf = (orderNumber: string) => screen.getByText(orderNumber).closest('article') as HTMLElement;
const order = () => screen.getAllByTestId('job-card').map((card) => within(card).getByText(/^ORD-/).textContent);

describe('the board from one read', () => {
  it('reads once, puts the late job first, marks late and today, and shows customer, size, area and quantity', async () => {
    render(<ProductionView token="tok" user={worker} />);
    await waitFor(() => expect(screen.getAllByTestId('job-card')).toHaveLength(4));
    expect(service.requests.map((r) => r.path)).toEqual([BOARD_PATH]);
    expect(order()).toEqual(['ORD-late', 'ORD-today', 'ORD-later', 'ORD-old']);

    const late = cardOf('ORD-late');
    expect(late.dataset.late).toBe('true');
    expect(within(late).getByText('متأخر')).toBeTruthy();
    expect(within(late).getByTestId('card-customer').textContent).toBe('العميل: عميل late');
    expect(late.textContent).toContain('300×200 سم (6 م²) · الكمية: 2');
    expect(within(cardOf('ORD-today')).getByText('اليوم')).toBeTruthy();
    expect(cardOf('ORD-old').textContent).toContain('منذ 9 أيام');
    expect(cardOf('ORD-old').textContent).not.toContain('متأخر');
  });

  it('shows a step of another role disabled as waiting for that role, and the worker its own', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    render(<ProductionView token="tok" user={worker} />);
    await waitFor(() => expect(screen.getAllByTestId('job-card')).toHaveLength(4));
    const waiting = within(cardOf('ORD-late')).getByRole('button', { name: 'بانتظار مصمم' });
    expect((waiting as HTMLButtonElement).disabled).toBe(true);
    await userEvent.setup({ delay: null }).click(waiting);
    expect(service.writes()).toHaveLength(0);
    expect(alert).not.toHaveBeenCalled();
    expect((within(cardOf('ORD-old')).getByRole('button', { name: 'إنهاء المرحلة ➔' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('filters by the step in progress and by late only', async () => {
    render(<ProductionView token="tok" user={worker} />);
    await waitFor(() => expect(screen.getAllByTestId('job-card')).toHaveLength(4));
    const user = userEvent.setup({ delay: null });
    await user.selectOptions(screen.getByRole('combobox'), 'تجهيز التصميم');
    expect(order()).toEqual(['ORD-late']);
    await user.selectOptions(screen.getByRole('combobox'), '');
    await user.click(screen.getByRole('checkbox', { name: /متأخرة فقط/ }));
    expect(order()).toEqual(['ORD-late']);
  });

  it('remembers the compact layout on this device', async () => {
    const first = render(<ProductionView token="tok" user={worker} />);
    await waitFor(() => expect(screen.getAllByTestId('job-card')).toHaveLength(4));
    const compact = screen.getByRole('checkbox', { name: 'عرض مضغوط' }) as HTMLInputElement;
    expect(compact.checked).toBe(true);
    await userEvent.setup({ delay: null }).click(compact);
    expect(localStorage.getItem(COMPACT_KEY)).toBe('0');
    first.unmount();
    render(<ProductionView token="tok" user={worker} />);
    await waitFor(() => expect(screen.getAllByTestId('job-card')).toHaveLength(4));
    expect((screen.getByRole('checkbox', { name: 'عرض مضغوط' }) as HTMLInputElement).checked).toBe(false);
  });

  it('answers a repeat visit from the kept board at once and revalidates it by its ETag', async () => {
    const first = render(<ProductionView token="tok" user={worker} />);
    await waitFor(() => expect(screen.getAllByTestId('job-card')).toHaveLength(4));
    first.unmount();

    let release: (answer: { status: number; text: string }) => void = () => {};
    service.on(`GET ${BOARD_PATH}`, { hold: new Promise((resolve) => (release = resolve)) });
    render(<ProductionView token="tok" user={worker} />);
    // The kept cards are on screen while the service has not answered yet.
    await waitFor(() => expect(screen.getAllByTestId('job-card')).toHaveLength(4));
    await waitFor(() => expect(service.requests).toHaveLength(2));
    expect(service.requests[1]?.headers['if-none-match']).toBe('"v1"');
    release({ status: 304, text: '' });
    await waitFor(() => expect(screen.queryByText('جاري التحديث...')).toBeNull());
    expect(order()).toEqual(['ORD-late', 'ORD-today', 'ORD-later', 'ORD-old']);
  });

  it('falls back to the walk when the service has no board list', async () => {
    service.on(`GET ${BOARD_PATH}`, { status: 404, body: { success: false, error: { message: 'المسار المطلوب غير موجود' } } });
    service.on(
      'GET /api/v1/orders',
      ok({ items: [{ id: 'o1', order_number: 'ORD-W', status: 'IN_PRODUCTION', customer_name: 'عميل قديم' }] }),
    );
    service.on('GET /api/v1/orders/o1', ok({ items: [{ id: 'i1', item_description: 'بند', product_type: 'MUG', quantity_scaled: 1000 }] }));
    service.on('GET /api/v1/production/jobs/i1', ok(job('w', {})));
    render(<ProductionView token="tok" user={worker} />);
    await waitFor(() => expect(screen.getAllByTestId('job-card')).toHaveLength(1));
    expect(within(screen.getByTestId('job-card')).getByTestId('card-customer').textContent).toBe('العميل: عميل قديم');
  });

  it('offers the ready notice on WhatsApp on a finished order to who reads orders whole; the workshop reads no order', async () => {
    const done = (id: string, orderId: string) =>
      job(id, { order_id: orderId, status: 'COMPLETED', current_step_id: null, steps: [step('p', 1, 'طباعة', 'WORKER', 'COMPLETED')] });
    service.on(`GET ${BOARD_PATH}`, {
      body: { success: true, data: { items: [done('ready', 'o1'), done('half', 'o2'), job('rest', { order_id: 'o2' })] } },
    });
    service.on(
      'GET /api/v1/orders',
      ok({
        items: [
          {
            id: 'o1',
            order_number: 'ORD-ready',
            status: 'READY',
            customer_name: 'منى',
            customer_phone: '٠١٠١٢٣٤٥٦٧٨',
            remaining_amount_piastres: 2550,
          },
          {
            id: 'o2',
            order_number: 'ORD-half',
            status: 'IN_PRODUCTION',
            customer_name: 'سعيد',
            customer_phone: '01099999999',
            remaining_amount_piastres: 0,
          },
        ],
      }),
    );
    const manager: SignedInUser = { username: 'm', roles: ['MANAGER'] };
    const shown = render(<ProductionView token="tok" user={manager} />);
    await waitFor(() => expect(screen.getAllByTestId('job-card')).toHaveLength(3));
    const link = await within(cardOf('ORD-ready')).findByRole('link', { name: /واتساب/ });
    expect(link.getAttribute('href')).toMatch(/^https:\/\/wa\.me\/201012345678\?text=/);
    expect(decodeURIComponent(link.getAttribute('href') ?? '')).toContain('ORD-ready');
    // An order with a job still on the floor is not ready, though one of its jobs is done.
    expect(within(cardOf('ORD-half')).queryByRole('link', { name: /واتساب/ })).toBeNull();
    expect(service.to('GET /api/v1/orders')).toHaveLength(1);
    shown.unmount();

    await forgetKept(BOARD_PATH);
    render(<ProductionView token="tok" user={worker} />);
    await waitFor(() => expect(screen.getAllByTestId('job-card')).toHaveLength(3));
    expect(screen.queryByRole('link', { name: /واتساب/ })).toBeNull();
    expect(service.to('GET /api/v1/orders')).toHaveLength(1);
  });
});
