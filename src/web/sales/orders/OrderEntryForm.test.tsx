import { act, cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import { syncEngine } from '../../core/sync';
import type { Customer } from '../customers/types';
import { fakeService, ok, refused, type FakeAnswer } from '../../test/fakeService';
import { OrderEntryForm } from './OrderEntryForm';
import { firstLine, typeChoices } from './orderEntry';
import type { CatalogueProduct } from './types';

const CUSTOMERS = 'POST /api/v1/customers';
const ORDERS = 'POST /api/v1/orders';
const QUEUED = 'لا يوجد اتصال بالشبكة — تم حفظ الطلب محلياً للمزامنة لاحقاً';

const register: Customer[] = [{ id: 'cust-7', name: 'مطبعة الشروق', phone: '0109' }];

let enqueue: MockInstance<typeof syncEngine.enqueueMutation>;

beforeEach(() => {
  enqueue = vi.spyOn(syncEngine, 'enqueueMutation').mockResolvedValue(undefined);
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

/** Renders the form the way the orders screen holds it: mounted throughout, shown while open. */
function renderForm(options: { customers?: Customer[]; products?: CatalogueProduct[] } = {}) {
  const onSaved = vi.fn();
  const base = { token: 'tok', customers: options.customers ?? register, products: options.products ?? [], onSaved };
  const show = (open: boolean) => <OrderEntryForm open={open} {...base} onClose={onClose} />;
  const onClose = vi.fn(() => view.rerender(show(false)));
  const view = render(show(true));
  return { onClose, onSaved, reopen: () => view.rerender(show(true)) };
}

const form = () => within(screen.getByRole('dialog', { name: 'تسجيل طلبية عميل جديدة' }));
/** Picks a registered customer by searching the picker, as the cashier does. */
async function chooseCustomer(user: ReturnType<typeof userEvent.setup>, typed = 'الشروق') {
  await user.type(form().getByLabelText('اختيار عميل مسجل'), typed);
  await user.click(await form().findByRole('option', { name: /مطبعة الشروق/ }));
}

/**
 * The form starts from empty lines with no kind; lines left empty get the sample values before the
 * press, and a kind (the first line a banner, the others stickers) when none was picked.
 */
async function fillEmptyLines(user: ReturnType<typeof userEvent.setup>) {
  const descriptions = form().getAllByLabelText<HTMLInputElement>('الوصف التفصيلي');
  const prices = form().getAllByLabelText<HTMLInputElement>('سعر الوحدة (جم)');
  const kinds = form().getAllByLabelText<HTMLSelectElement>('نوع الخدمة / المنتج');
  for (const [index, kind] of kinds.entries()) {
    if (!kind.value) await user.selectOptions(kind, index === 0 ? 'BANNER' : 'STICKER');
  }
  for (const [index, description] of descriptions.entries()) {
    if (description.value) continue;
    await user.type(description, SAMPLE.itemDescription);
    if (!prices[index]!.value) await user.type(prices[index]!, SAMPLE.unitPrice);
  }
}

const submit = async (user: ReturnType<typeof userEvent.setup>) => {
  await fillEmptyLines(user);
  await user.click(form().getByRole('button', { name: 'حفظ وتأكيد الطلب' }));
};

async function typeNewCustomer(user: ReturnType<typeof userEvent.setup>, name = 'عميل جديد', phone = '0111') {
  if (name) await user.type(form().getByPlaceholderText('اسم العميل الجديد بالكامل *'), name);
  if (phone) await user.type(form().getByPlaceholderText('رقم الهاتف *'), phone);
}

const SAMPLE = { itemDescription: 'بانر اعلاني 3×2 متر', unitPrice: '150.00' };
const defaultItem = { ...firstLine(), ...SAMPLE, productType: 'BANNER' };

describe('the order request', () => {
  it('sends the lines as typed: emptied width is null, 0 stays 0, price and quantity as text', async () => {
    const service = fakeService({ [ORDERS]: ok({ id: 'o1' }, 201) });
    const user = userEvent.setup({ delay: null });
    const { onSaved } = renderForm();

    await typeNewCustomer(user, 'ignored', '000');
    await chooseCustomer(user);
    expect(form().queryByPlaceholderText('اسم العميل الجديد بالكامل *')).toBeNull();

    await user.click(form().getByRole('button', { name: '+ إضافة عنصر آخر' }));
    const widths = form().getAllByLabelText('العرض (سم)');
    const prices = form().getAllByLabelText('سعر الوحدة (جم)');
    const quantities = form().getAllByLabelText('الكمية');
    await user.clear(widths[0]!);
    await user.clear(prices[1]!);
    await user.type(prices[1]!, '12,5');
    await user.clear(quantities[1]!);
    await user.type(quantities[1]!, 'ثلاثة');
    await user.selectOptions(form().getByLabelText('طريقة الدفع *'), 'DEFERRED');
    await submit(user);

    expect(onSaved).toHaveBeenCalledOnce();
    expect(service.to(CUSTOMERS)).toHaveLength(0);
    expect(service.to(ORDERS)[0]!.body).toEqual({
      customerId: 'cust-7',
      paymentMethod: 'DEFERRED',
      items: [
        { ...defaultItem, widthCm: null },
        {
          productType: 'STICKER',
          itemDescription: SAMPLE.itemDescription,
          widthCm: null,
          heightCm: null,
          unitPrice: '12,5',
          quantity: 'ثلاثة',
        },
      ],
      idempotencyKey: expect.stringMatching(/^IDEM-ORD-\d+-[0-9a-z]{5}$/),
    });
    expect(service.to(ORDERS)[0]!.headers.authorization).toBe('Bearer tok');
  });

  it('offers the catalogue and sends a product without code by its id', async () => {
    const service = fakeService({ [ORDERS]: ok({}) });
    const user = userEvent.setup({ delay: null });
    renderForm({
      products: [
        { id: 'p-1', name: 'كروت شخصية', code: 'CARDS' },
        { id: 'p-2', name: 'دروع تكريم' },
      ],
    });

    const type = form().getByLabelText<HTMLSelectElement>('نوع الخدمة / المنتج');
    // No kind is taken by default: the line asks for one until it is picked.
    expect(Array.from(type.options, (o) => [o.value, o.text])).toEqual([
      ['', '-- اختر نوع الخدمة / المنتج --'],
      ['CARDS', 'كروت شخصية'],
      ['p-2', 'دروع تكريم'],
    ]);
    expect(type.value).toBe('');
    await user.selectOptions(type, 'p-2');
    expect(Array.from(type.options, (o) => o.value)).toEqual(['CARDS', 'p-2']);

    await chooseCustomer(user);
    await submit(user);
    expect(service.to(ORDERS)[0]!.body).toMatchObject({ items: [{ productType: 'p-2' }] });
  });

  it.each<[string, FakeAnswer, string]>([
    ['with its message', refused(400, 'سعر الوحدة غير صالح'), 'سعر الوحدة غير صالح'],
    ['without one', refused(500), 'حدث خطأ أثناء حفظ الطلب'],
  ])('shows a refused order %s and stays open with its values', async (_case, reply, message) => {
    fakeService({ [ORDERS]: reply });
    const user = userEvent.setup({ delay: null });
    const { onClose, onSaved } = renderForm();
    await chooseCustomer(user);
    await submit(user);
    expect(await form().findByText(`⚠ ${message}`)).toBeTruthy();
    expect(form().getByTestId('chosen-customer').textContent).toContain('مطبعة الشروق (0109)');
    expect(onClose).not.toHaveBeenCalled();
    expect(onSaved).not.toHaveBeenCalled();
    expect(enqueue).not.toHaveBeenCalled();
  });
});

describe('the customer of the order', () => {
  it('registers a typed-in customer first, then sends the order with its new id', async () => {
    const service = fakeService({ [CUSTOMERS]: ok({ id: 'new-42' }, 201), [ORDERS]: ok({}) });
    const user = userEvent.setup({ delay: null });
    const { onSaved } = renderForm();
    await typeNewCustomer(user, ' سارة ', '0100 200');
    await submit(user);

    await waitFor(() => expect(onSaved).toHaveBeenCalledOnce());
    expect(service.requests.map((r) => `${r.method} ${r.path}`)).toEqual([CUSTOMERS, ORDERS]);
    expect(service.to(CUSTOMERS)[0]!.body).toEqual({
      name: ' سارة ',
      phone: '0100 200',
      idempotencyKey: expect.stringMatching(/^CUS-\d+-[0-9a-z]{5}$/),
    });
    expect(service.to(ORDERS)[0]!.body).toMatchObject({ customerId: 'new-42', paymentMethod: 'CASH' });
  });

  it.each([
    ['only the name typed', 'عميل', ''],
    ['only the phone typed', '', '0111'],
    ['nothing typed', '', ''],
  ])('asks for a customer with %s and sends nothing', async (_case, name, phone) => {
    const service = fakeService();
    const user = userEvent.setup({ delay: null });
    renderForm();
    await typeNewCustomer(user, name, phone);
    await submit(user);
    expect(await form().findByText('⚠ يرجى اختيار عميل أو إدخال بيانات عميل جديد')).toBeTruthy();
    expect(service.requests).toHaveLength(0);
  });

  it.each<[string, FakeAnswer, string]>([
    ['with its message', refused(409, 'رقم الهاتف مسجل لعميل آخر'), 'رقم الهاتف مسجل لعميل آخر'],
    ['without one', refused(400), 'فشل إنشاء العميل'],
  ])('stops when the service refuses the new customer %s: no order sent or queued', async (_case, reply, message) => {
    const service = fakeService({ [CUSTOMERS]: reply });
    const user = userEvent.setup({ delay: null });
    renderForm();
    await typeNewCustomer(user);
    await submit(user);
    expect(await form().findByText(`⚠ ${message}`)).toBeTruthy();
    expect(service.to(ORDERS)).toHaveLength(0);
    expect(enqueue).not.toHaveBeenCalled();
  });
});

describe('one open form, one customer and one key per submission', () => {
  it('registers a typed-in customer once when a refused order is corrected and sent again', async () => {
    const service = fakeService({ [CUSTOMERS]: ok({ id: 'new-9' }, 201), [ORDERS]: refused(400, 'سعر الوحدة غير صالح') });
    const user = userEvent.setup({ delay: null });
    const { onSaved } = renderForm();
    await typeNewCustomer(user, 'سامي', '0133');
    const price = form().getByLabelText('سعر الوحدة (جم)');
    await user.clear(price);
    await user.type(price, '150,00');
    await submit(user);
    expect(await form().findByText('⚠ سعر الوحدة غير صالح')).toBeTruthy();
    await submit(user); // the same values again

    service.on(ORDERS, ok({ id: 'o-1' }, 201));
    await user.clear(price);
    await user.type(price, '150.00');
    await submit(user);
    expect(onSaved).toHaveBeenCalledOnce();

    expect(service.to(CUSTOMERS)).toHaveLength(1);
    expect(service.to(CUSTOMERS)[0]!.body).toMatchObject({ name: 'سامي', phone: '0133', idempotencyKey: expect.stringMatching(/^CUS-/) });
    const orders = service.to(ORDERS).map((request) => request.body as { customerId: string; idempotencyKey: string });
    expect(orders.map((order) => order.customerId)).toEqual(['new-9', 'new-9', 'new-9']);
    expect(orders[1]!.idempotencyKey).toBe(orders[0]!.idempotencyKey);
    expect(orders[2]!.idempotencyKey).not.toBe(orders[0]!.idempotencyKey);
  });

  it('registers anew when the typed name or phone changes, and forgets the customer after a reset', async () => {
    const service = fakeService({ [CUSTOMERS]: ok({ id: 'c-a' }, 201), [ORDERS]: refused(400, 'مرفوض') });
    const user = userEvent.setup({ delay: null });
    const { reopen } = renderForm();
    await typeNewCustomer(user, 'رنا', '0144');
    await submit(user);
    await form().findByText('⚠ مرفوض');
    await user.type(form().getByPlaceholderText('رقم الهاتف *'), '5');
    service.on(CUSTOMERS, ok({ id: 'c-b' }, 201));
    await submit(user);
    await waitFor(() => expect(service.to(ORDERS)).toHaveLength(2));
    expect(service.to(CUSTOMERS).map((request) => (request.body as { phone: string }).phone)).toEqual(['0144', '01445']);
    expect((service.to(ORDERS)[1]!.body as { customerId: string }).customerId).toBe('c-b');

    await user.click(form().getByRole('button', { name: 'إلغاء' }));
    reopen();
    await typeNewCustomer(user, 'رنا', '01445');
    await submit(user);
    await waitFor(() => expect(service.to(CUSTOMERS)).toHaveLength(3));
  });
});

describe('queueing when the service is out of reach', () => {
  it.each<[string, FakeAnswer]>([
    ['cannot be reached', 'unreachable'],
    ['answers with a body that is not JSON', { status: 502, text: '<html>Bad gateway</html>' }],
  ])('queues the order when the service %s, then closes and resets after two seconds', async (_case, reply) => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const service = fakeService({ [CUSTOMERS]: ok({ id: 'new-42' }), [ORDERS]: reply });
    const user = userEvent.setup({ delay: null, advanceTimers: vi.advanceTimersByTime });
    const { onClose, onSaved, reopen } = renderForm();
    await typeNewCustomer(user);
    const before = Date.now();
    await submit(user);

    expect(await form().findByText(`⚠ ${QUEUED}`)).toBeTruthy();
    expect(enqueue).toHaveBeenCalledOnce();
    const [entityType, entityId, action, key, payload] = enqueue.mock.calls[0]!;
    expect([entityType, entityId, action]).toEqual(['orders', null, 'INSERT']);
    expect(key).toMatch(/^IDEM-ORD-\d+-[0-9a-z]{5}$/);
    expect(Number(key.split('-')[2])).toBeGreaterThanOrEqual(before);
    expect(payload).toEqual({ customerId: 'new-42', paymentMethod: 'CASH', items: [defaultItem] });
    // The service may have taken the lost request: the queued copy carries the same key.
    expect(service.to(ORDERS)[0]!.body).toMatchObject({ idempotencyKey: key });

    // The saving flag clears at once; the submit stays off until the form closes.
    expect(form().getByRole('button', { name: 'إلغاء' })).toHaveProperty('disabled', false);
    expect(form().getByRole('button', { name: 'حفظ وتأكيد الطلب' })).toHaveProperty('disabled', true);

    act(() => vi.advanceTimersByTime(1900));
    expect(onClose).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(100));
    expect(onClose).toHaveBeenCalledOnce();
    expect(onSaved).not.toHaveBeenCalled();

    reopen();
    expect(form().getByPlaceholderText<HTMLInputElement>('اسم العميل الجديد بالكامل *').value).toBe('');
    expect(form().queryByText(`⚠ ${QUEUED}`)).toBeNull();
  });

  it('keeps a typed-in customer that could not be registered inside the queued order', async () => {
    const service = fakeService({ [CUSTOMERS]: 'unreachable' });
    const user = userEvent.setup({ delay: null });
    renderForm();
    await typeNewCustomer(user, 'منى', '0122');
    await user.click(form().getByRole('button', { name: '+ إضافة عنصر آخر' }));
    await submit(user);

    expect(await form().findByText(`⚠ ${QUEUED}`)).toBeTruthy();
    expect(service.to(ORDERS)).toHaveLength(0);
    const payload = enqueue.mock.calls[0]![4];
    expect(payload).toEqual({
      customerId: '',
      customer: { name: 'منى', phone: '0122', idempotencyKey: expect.stringMatching(/^CUS-\d+-[0-9a-z]{5}$/) },
      paymentMethod: 'CASH',
      items: [defaultItem, expect.objectContaining({ productType: 'STICKER' })],
    });
    // The registration may have reached the service: the queued customer carries its key.
    expect(service.to(CUSTOMERS)[0]!.body).toEqual(payload!.customer);
  });

  it('says so and stays open when the order cannot be stored on this device', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    enqueue.mockRejectedValue(new DOMException('full', 'QuotaExceededError'));
    fakeService({ [ORDERS]: 'unreachable' });
    const user = userEvent.setup({ delay: null });
    const { onClose } = renderForm();
    await chooseCustomer(user);
    await submit(user);
    expect(await form().findByText(/لم يُحفظ الطلب/)).toBeTruthy();
    expect(form().queryByText(`⚠ ${QUEUED}`)).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe('the form lifecycle', () => {
  it('ignores a second submit while saving, and keeps entries after "✕" but not after "إلغاء"', async () => {
    let release: (reply: FakeAnswer) => void = () => {};
    const service = fakeService({
      [CUSTOMERS]: { hold: new Promise<FakeAnswer>((resolve) => (release = resolve)) },
      [ORDERS]: refused(400, 'مرفوض'),
    });
    const user = userEvent.setup({ delay: null });
    const { onClose, reopen } = renderForm();
    await typeNewCustomer(user, 'هالة', '0155');
    await fillEmptyLines(user);

    const button = form().getByRole('button', { name: 'حفظ وتأكيد الطلب' });
    await user.click(button);
    expect(form().getByRole('button', { name: 'جاري الحفظ...' })).toHaveProperty('disabled', true);
    expect(form().getByRole('button', { name: 'إلغاء' })).toHaveProperty('disabled', true);
    form().getByRole('button', { name: 'جاري الحفظ...' }).closest('form')!.requestSubmit();
    release(ok({ id: 'c-1' }));
    expect(await form().findByText('⚠ مرفوض')).toBeTruthy();
    expect(service.to(CUSTOMERS)).toHaveLength(1);
    expect(service.to(ORDERS)).toHaveLength(1);

    await user.click(form().getByRole('button', { name: 'إغلاق' }));
    expect(onClose).toHaveBeenCalledTimes(1);
    reopen();
    expect(form().getByPlaceholderText<HTMLInputElement>('اسم العميل الجديد بالكامل *').value).toBe('هالة');

    await user.click(form().getByRole('button', { name: '+ إضافة عنصر آخر' }));
    await user.click(form().getByRole('button', { name: 'إلغاء' }));
    expect(onClose).toHaveBeenCalledTimes(2);
    reopen();
    expect(form().getByPlaceholderText<HTMLInputElement>('اسم العميل الجديد بالكامل *').value).toBe('');
    expect(form().getAllByLabelText('الوصف التفصيلي')).toHaveLength(1);
    expect(form().queryByText('⚠ مرفوض')).toBeNull();
  });

  it('offers the seven built-in kinds when the catalogue is empty', () => {
    expect(typeChoices([], 'BANNER').map((c) => c.value)).toEqual([
      'BANNER',
      'LASER',
      'WEDDING_HANDMADE',
      'STICKER',
      'VINYL',
      'TSHIRT',
      'MUG',
    ]);
    expect(typeChoices([{ id: 'p', name: 'منتج', code: 'X' }], 'OLD')[0]).toEqual({ value: 'OLD', label: 'OLD' });
  });
});
