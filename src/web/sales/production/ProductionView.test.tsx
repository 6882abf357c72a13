import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeService, ok, refused, type FakeService } from '../../test/fakeService';
import { ProductionView } from './ProductionView';

const step = (id: string, order: number, name: string, status = 'PENDING') => ({
  id: `e-${id}`,
  step_definition_id: id,
  step_order: order,
  step_name: name,
  status,
});

// Two live orders, one cancelled, one whose detail is refused; items whose job
// is cancelled or cannot be read; a finished job whose current step is gone.
function serveWorkshop(service: FakeService) {
  service.on(
    'GET /api/v1/orders',
    ok({
      items: [
        { id: 'o1', order_number: 'ORD-1', status: 'IN_PRODUCTION' },
        { id: 'o2', order_number: 'ORD-2', status: 'CANCELLED' },
        { id: 'o3', order_number: 'ORD-3', status: 'READY' },
        { id: 'o4', order_number: 'ORD-4', status: 'CONFIRMED' },
      ],
    }),
  );
  service.on(
    'GET /api/v1/orders/o1',
    ok({
      items: [
        { id: 'i1', item_description: 'بانر واجهة المحل', product_type: 'BANNER' },
        { id: 'i2', item_description: 'بدون شغلة', product_type: 'MUG' },
        { id: 'i3', item_description: 'شغلة ملغاة', product_type: 'MUG' },
      ],
    }),
  );
  service.on('GET /api/v1/orders/o3', ok({ items: [{ id: 'i4', item_description: 'درع أكريليك', product_type: 'ACR-01' }] }));
  service.on('GET /api/v1/orders/o4', refused(404, 'غير موجود'));
  service.on(
    'GET /api/v1/production/jobs/i1',
    ok({
      id: 'j1',
      status: 'IN_PROGRESS',
      workflow_name: 'مسار البانر',
      current_step_id: 's2',
      steps: [step('s1', 1, 'Cutting', 'COMPLETED'), step('s2', 2, 'Assembly', 'COMPLETED'), step('s3', 3, 'Quality Check')],
    }),
  );
  service.on('GET /api/v1/production/jobs/i2', refused(404, 'لا توجد شغلة'));
  service.on('GET /api/v1/production/jobs/i3', ok({ id: 'j3', status: 'CANCELLED', steps: [] }));
  service.on(
    'GET /api/v1/production/jobs/i4',
    ok({ id: 'j4', status: 'COMPLETED', current_step_id: 'gone', steps: [step('t1', 1, 'تغليف يدوي', 'COMPLETED')] }),
  );
}

let service: FakeService;

beforeEach(() => {
  service = fakeService();
  serveWorkshop(service);
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

async function showBoard() {
  render(<ProductionView token="tok-1" />);
  return screen.findByRole('heading', { name: 'ورشة الإنتاج ومراحل التشغيل' });
}

function card(orderNumber: string) {
  const cardElement = screen.getByText(orderNumber).closest('article');
  if (!cardElement) throw new Error(`no card for ${orderNumber}`);
  return cardElement as HTMLElement;
}

describe('ProductionView board', () => {
  it('walks orders, details and jobs one request at a time and shows only live jobs', async () => {
    await showBoard();

    expect(service.requests.map((r) => `${r.method} ${r.path}`)).toEqual([
      'GET /api/v1/orders',
      'GET /api/v1/orders/o1',
      'GET /api/v1/production/jobs/i1',
      'GET /api/v1/production/jobs/i2',
      'GET /api/v1/production/jobs/i3',
      'GET /api/v1/orders/o3',
      'GET /api/v1/production/jobs/i4',
      'GET /api/v1/orders/o4',
    ]);
    expect(service.maxInFlight()).toBe(1);
    expect(service.requests.every((r) => r.headers['authorization'] === 'Bearer tok-1')).toBe(true);

    expect(screen.getAllByTestId('job-card')).toHaveLength(2);
    expect(screen.queryByText('بدون شغلة')).toBeNull();
    expect(screen.queryByText('شغلة ملغاة')).toBeNull();
    expect(screen.queryByText('ORD-2')).toBeNull();

    const first = card('ORD-1');
    expect(within(first).getByText('طباعة بانر')).toBeTruthy();
    expect(within(first).getByText('مسار التشغيل: مسار البانر')).toBeTruthy();
    const states = within(first)
      .getAllByRole('listitem')
      .map((li) => [li.dataset.stepState, li.textContent]);
    // Completed and in progress at once: in progress wins.
    expect(states).toEqual([
      ['done', '1مرحلة القص والطباعة'],
      ['in-progress', '2مرحلة التجميع والتركيبإنهاء المرحلة ➔'],
      ['pending', '3مرحلة الفحص والجودة'],
    ]);

    const finished = card('ORD-3');
    expect(within(finished).getByText('ACR-01')).toBeTruthy();
    expect(within(finished).getByText('مسار التشغيل: خط تصنيع قياسي')).toBeTruthy();
    expect(within(finished).getByText('تغليف يدوي')).toBeTruthy();
    expect(within(finished).queryByRole('button', { name: 'إنهاء المرحلة ➔' })).toBeNull();
  });

  it('stops walking when the section is left', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    let unmountNow = () => {};
    service.on('GET /api/v1/orders/o1', () => {
      unmountNow();
      return ok({ items: [{ id: 'i1', item_description: 'بانر', product_type: 'BANNER' }] });
    });
    const { unmount } = render(<ProductionView token="tok-1" />);
    unmountNow = unmount;
    await waitFor(() => expect(service.requests.length).toBeGreaterThanOrEqual(2));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(service.requests.map((r) => r.path)).toEqual(['/api/v1/orders', '/api/v1/orders/o1']);
    expect(errors).not.toHaveBeenCalled();
  });

  it.each([
    ['unreachable', 'unreachable' as const],
    ['not JSON', { text: '<html>bad gateway</html>', status: 502 }],
    ['answered 500', { text: '{"success":false}', status: 500 }],
  ])('a first load whose list is %s says so in Arabic with a retry, never the empty text', async (_, answer) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    service.on('GET /api/v1/orders', answer);
    render(<ProductionView token="tok-1" />);
    const failure = await screen.findByTestId('load-failure');
    expect(failure.textContent).toContain('تعذر تحميل لوحة الورشة');
    expect(failure.textContent).not.toMatch(/[A-Za-z]{4}/);
    expect(screen.queryByText('لا توجد طلبيات قيد التجهيز في الورشة حالياً')).toBeNull();
    expect(errors).toHaveBeenCalled();

    service.on('GET /api/v1/orders', ok({ items: [] }));
    await userEvent.setup({ delay: null }).click(within(failure).getByRole('button', { name: 'إعادة المحاولة' }));
    await screen.findByText('لا توجد طلبيات قيد التجهيز في الورشة حالياً');
    expect(screen.queryByTestId('load-failure')).toBeNull();
  });

  it('keeps the previous board when a later walk fails part way', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await showBoard();
    service.on('PATCH /api/v1/production/steps/transition', ok({}));
    // The next walk dies on its last job read; the step moved on meanwhile.
    service.on('GET /api/v1/production/jobs/i1', ok({ id: 'j1', status: 'IN_PROGRESS', current_step_id: 's3', steps: [] }));
    service.on('GET /api/v1/production/jobs/i4', 'unreachable');

    await userEvent.setup({ delay: null }).click(within(card('ORD-1')).getByRole('button', { name: 'إنهاء المرحلة ➔' }));

    await waitFor(() => expect(errors).toHaveBeenCalled());
    expect(service.requests.filter((r) => r.path === '/api/v1/orders')).toHaveLength(2);
    await screen.findByRole('heading', { name: 'ورشة الإنتاج ومراحل التشغيل' });
    expect(screen.getAllByTestId('job-card')).toHaveLength(2);
    expect(within(card('ORD-1')).getAllByRole('listitem')).toHaveLength(3);
  });
});

describe('ProductionView finishing a step', () => {
  it('sends the transition of the step in progress and reloads the board', async () => {
    await showBoard();
    service.on('PATCH /api/v1/production/steps/transition', ok({}));
    service.requests.length = 0;

    await userEvent.setup({ delay: null }).click(screen.getByRole('button', { name: 'إنهاء المرحلة ➔' }));
    await waitFor(() => expect(service.requests.some((r) => r.path === '/api/v1/orders')).toBe(true));

    const [transition] = service.writes();
    expect(transition?.method).toBe('PATCH');
    expect(transition?.headers['content-type']).toBe('application/json');
    expect(transition?.body).toEqual({
      productionJobId: 'j1',
      stepDefinitionId: 's2',
      newStatus: 'COMPLETED',
      notes: 'الانتقال للمرحلة التالية من صالة الورشة',
    });
    await screen.findByRole('heading', { name: 'ورشة الإنتاج ومراحل التشغيل' });
  });

  it.each([
    ['with the service message', refused(403, 'هذه المرحلة لمصمم فقط'), 'فشل انتقال المرحلة: هذه المرحلة لمصمم فقط'],
    ['without a message', refused(409), 'فشل انتقال المرحلة: '],
  ])('a refusal %s raises the alert and keeps the board', async (_, answer, alertText) => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    await showBoard();
    service.on('PATCH /api/v1/production/steps/transition', answer);
    const before = service.requests.length;

    await userEvent.setup({ delay: null }).click(screen.getByRole('button', { name: 'إنهاء المرحلة ➔' }));

    await waitFor(() => expect(alert).toHaveBeenCalledWith(alertText));
    expect(service.requests).toHaveLength(before + 1);
    expect(screen.getAllByTestId('job-card')).toHaveLength(2);
  });

  it('an unreachable service leaves the card as it was and says the step was not recorded', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await showBoard();
    service.on('PATCH /api/v1/production/steps/transition', 'unreachable');

    await userEvent.setup({ delay: null }).click(screen.getByRole('button', { name: 'إنهاء المرحلة ➔' }));

    await waitFor(() => expect(errors).toHaveBeenCalled());
    expect(alert).not.toHaveBeenCalled();
    expect((await screen.findByRole('alert')).textContent).toContain('تعذر الاتصال بالخادم — لم يتم تسجيل انتهاء المرحلة، حاول مرة أخرى');
    expect(screen.getAllByTestId('job-card')).toHaveLength(2);
    expect(within(card('ORD-1')).getByRole('button', { name: 'إنهاء المرحلة ➔' })).toBeTruthy();
  });
});

describe('ProductionView cancel dialog', () => {
  it('sends reason and material choice, keeps its error line, and starts fresh for each job', async () => {
    const user = userEvent.setup({ delay: null });
    await showBoard();
    service.on('POST /api/v1/production/jobs/j1/cancel', refused(400, 'الشغلة منتهية بالفعل'));

    await user.click(within(card('ORD-1')).getByRole('button', { name: '🚫 إلغاء' }));
    let dialog = screen.getByRole('dialog', { name: 'إلغاء طلب الورشة (ORD-1)' });
    expect(within(dialog).getByLabelText('إرجاع الخامات للمخزون (Return to Stock)')).toHaveProperty('checked', true);
    await user.type(within(dialog).getByLabelText('سبب الإلغاء *'), 'تلف الخامة');
    await user.click(within(dialog).getByLabelText('اعتبار الخامات فاقدًا / هالكًا (Scrap / Waste)'));
    await user.click(within(dialog).getByRole('button', { name: 'تأكيد إلغاء الطلب' }));

    await within(dialog).findByText('⚠ الشغلة منتهية بالفعل');
    expect(service.writes().at(-1)?.body).toEqual({ reason: 'تلف الخامة', returnMaterialsToInventory: false });

    // Another job: empty reason, return to stock chosen, the error line still there.
    await user.click(within(dialog).getByRole('button', { name: 'تراجع' }));
    await user.click(within(card('ORD-3')).getByRole('button', { name: '🚫 إلغاء' }));
    dialog = screen.getByRole('dialog', { name: 'إلغاء طلب الورشة (ORD-3)' });
    expect(within(dialog).getByLabelText('سبب الإلغاء *')).toHaveProperty('value', '');
    expect(within(dialog).getByLabelText('إرجاع الخامات للمخزون (Return to Stock)')).toHaveProperty('checked', true);
    expect(within(dialog).getByText('⚠ الشغلة منتهية بالفعل')).toBeTruthy();

    service.on('POST /api/v1/production/jobs/j4/cancel', 'unreachable');
    await user.type(within(dialog).getByLabelText('سبب الإلغاء *'), 'طلب العميل');
    await user.click(within(dialog).getByRole('button', { name: 'تأكيد إلغاء الطلب' }));
    await within(dialog).findByText('⚠ تعذر الاتصال بالخادم — لم يتم إلغاء الطلب، حاول مرة أخرى');

    service.on('POST /api/v1/production/jobs/j4/cancel', ok({}));
    service.requests.length = 0;
    await user.click(within(dialog).getByRole('button', { name: 'تأكيد إلغاء الطلب' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(service.requests[0]?.body).toEqual({ reason: 'طلب العميل', returnMaterialsToInventory: true });
    expect(service.requests[1]?.path).toBe('/api/v1/orders');
  });

  it('a refusal without a message shows the fallback text', async () => {
    const user = userEvent.setup({ delay: null });
    await showBoard();
    service.on('POST /api/v1/production/jobs/j1/cancel', refused());
    await user.click(within(card('ORD-1')).getByRole('button', { name: '🚫 إلغاء' }));
    await user.type(screen.getByLabelText('سبب الإلغاء *'), ' ');
    await user.click(screen.getByRole('button', { name: 'تأكيد إلغاء الطلب' }));
    await screen.findByText('⚠ فشل إلغاء طلب الورشة');
    expect(service.writes()[0]?.body).toEqual({ reason: 'إلغاء من ورشة الإنتاج', returnMaterialsToInventory: true });
  });
});
