import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient } from '../../core/api';
import { fakeService, ok, refused, type FakeAnswer } from '../../test/fakeService';
import { CustomersView } from './CustomersView';
import { filterCustomers } from './customerSearch';
import type { Customer } from './types';

const register: Customer[] = [
  { id: 'c1', name: 'Ahmed Printing', phone: '010 1234 5678', address: 'مدينة نصر', createdAt: '2026-03-05T10:00:00.000Z' },
  { id: 'c2', name: 'مطبعة الشروق', phone: '01098765432' },
  { id: 'c3', name: 'شركة النور' },
];

describe('filterCustomers', () => {
  it.each([
    ['empty search keeps every row', '', ['c1', 'c2', 'c3']],
    ['lower-case text finds a capitalised Latin name', 'ahmed', ['c1']],
    ['Arabic part of a name', 'الشروق', ['c2']],
    ['phone part as typed, blanks included', '1234 5', ['c1']],
    ['phone without its blanks does not match', '12345', []],
    ['the search text is not trimmed', ' ahmed', []],
    ['a customer without phone is still found by name', 'النور', ['c3']],
  ])('%s', (_case, search, ids) => {
    expect(filterCustomers(register, search).map((c) => c.id)).toEqual(ids);
  });
});

const LIST = 'GET /api/v1/customers';
const CREATE = 'POST /api/v1/customers';

beforeEach(async () => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
  await apiClient.invalidateCache('/api/v1/customers');
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

async function openDialog(user: ReturnType<typeof userEvent.setup>) {
  await user.click(screen.getByRole('button', { name: 'إضافة عميل جديد' }));
  return screen.getByRole('dialog');
}

describe('CustomersView', () => {
  it('shows the fallbacks, filters rows and counts the whole list', async () => {
    fakeService({ [LIST]: ok({ items: register }) });
    const user = userEvent.setup({ delay: null });
    render(<CustomersView token="tok" />);

    const table = await screen.findByRole('table');
    const rows = within(table).getAllByRole('row').slice(1);
    expect(rows).toHaveLength(3);
    const third = within(rows[2]!);
    expect(third.getByText('غير مسجل')).toBeTruthy();
    // A missing address is a dash, never an invented city.
    expect(third.getByText('—')).toBeTruthy();
    expect(third.queryByText('القاهرة')).toBeNull();
    expect(third.getByText(new Date().toLocaleDateString('ar-EG'))).toBeTruthy();
    expect(within(rows[0]!).getByText(new Date('2026-03-05T10:00:00.000Z').toLocaleDateString('ar-EG'))).toBeTruthy();
    expect(screen.getAllByText('نشط')).toHaveLength(3);

    await user.type(screen.getByPlaceholderText('🔍 البحث باسم العميل أو رقم الهاتف...'), 'ahmed');
    expect(within(screen.getByRole('table')).getAllByRole('row')).toHaveLength(2);
    expect(screen.getByText('إجمالي العملاء: 3')).toBeTruthy();

    await user.type(screen.getByPlaceholderText('🔍 البحث باسم العميل أو رقم الهاتف...'), 'zzz');
    expect(screen.getByText('لا يوجد عملاء مطبقين للمعاينة')).toBeTruthy();
  });

  it('shows the offline banner for a cached list and drops it after a fresh load', async () => {
    const service = fakeService({ [LIST]: ok({ items: register }) });
    await apiClient.get('/api/v1/customers', 'tok'); // leaves a cached copy behind
    service.on(LIST, 'unreachable');
    service.on(CREATE, ok({ id: 'c4' }, 201));
    const user = userEvent.setup({ delay: null });
    render(<CustomersView token="tok" />);

    expect(await screen.findByText(/وضع العمل بدون اتصال/)).toBeTruthy();
    expect(screen.getByText('Ahmed Printing')).toBeTruthy();

    service.on(LIST, ok({ items: [...register, { id: 'c4', name: 'New One', phone: '0100' }] }));
    const dialog = await openDialog(user);
    await user.type(within(dialog).getByPlaceholderText('مثال: مطبعة الشروق / شركة النور'), 'New One');
    await user.type(within(dialog).getByPlaceholderText('مثال: 01012345678'), '0100');
    await user.click(within(dialog).getByRole('button', { name: 'حفظ البيانات' }));

    expect(await screen.findByText('New One')).toBeTruthy();
    expect(screen.queryByText(/وضع العمل بدون اتصال/)).toBeNull();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('keeps the list when an answer has no items, and logs a failed read', async () => {
    const service = fakeService({ [LIST]: ok({ items: register }) });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const user = userEvent.setup({ delay: null });
    render(<CustomersView token="tok" />);
    await screen.findByRole('table');

    service.on(LIST, ok({}));
    service.on(CREATE, ok({ id: 'c9' }));
    let dialog = await openDialog(user);
    await user.type(within(dialog).getByPlaceholderText('مثال: مطبعة الشروق / شركة النور'), 'x');
    await user.type(within(dialog).getByPlaceholderText('مثال: 01012345678'), '1');
    await user.click(within(dialog).getByRole('button', { name: 'حفظ البيانات' }));
    // The dialog closes in the same update that shows the loading card again.
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(await screen.findByText('إجمالي العملاء: 3')).toBeTruthy();

    service.on(LIST, refused(500, 'خطأ'));
    dialog = await openDialog(user);
    await user.type(within(dialog).getByPlaceholderText('مثال: مطبعة الشروق / شركة النور'), 'y');
    await user.type(within(dialog).getByPlaceholderText('مثال: 01012345678'), '2');
    await user.click(within(dialog).getByRole('button', { name: 'حفظ البيانات' }));
    // The dialog closes in the same update that shows the loading card again.
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(await screen.findByText('إجمالي العملاء: 3')).toBeTruthy();
    expect(errors).toHaveBeenCalledWith('[CustomersView] Error loading customers:', expect.anything());
    expect(screen.getByTestId('load-failure').textContent).toContain('تعذر تحميل سجل العملاء');
    expect(service.to(LIST)).toHaveLength(3);
  });

  it.each<[string, FakeAnswer, string]>([
    ['the service refuses with its message', refused(409, 'العميل مسجل بالفعل'), 'العميل مسجل بالفعل'],
    ['the service refuses without a message', refused(400), 'حدث خطأ أثناء إضافة العميل'],
    ['a 2xx answer marked failed', { status: 200, body: { success: false } }, 'حدث خطأ أثناء إضافة العميل'],
    ['the service is unreachable', 'unreachable', 'تعذر الاتصال بالخادم لإضافة العميل'],
    ['the answer is not JSON', { status: 502, text: '<html>Bad gateway</html>' }, 'تعذر الاتصال بالخادم لإضافة العميل'],
  ])('a failed save (%s) shows its message and keeps values and error across close and reopen', async (_case, reply, message) => {
    const service = fakeService({ [LIST]: ok({ items: [] }), [CREATE]: reply });
    const user = userEvent.setup({ delay: null });
    render(<CustomersView token="tok" />);
    await screen.findByText('لا يوجد عملاء مطبقين للمعاينة');

    let dialog = await openDialog(user);
    await user.type(within(dialog).getByPlaceholderText('مثال: مطبعة الشروق / شركة النور'), ' Nour ');
    await user.type(within(dialog).getByPlaceholderText('مثال: 01012345678'), '0111');
    await user.click(within(dialog).getByRole('button', { name: 'حفظ البيانات' }));
    expect(await within(dialog).findByText(message)).toBeTruthy();

    expect(service.to(CREATE)).toHaveLength(1);
    expect(service.to(CREATE)[0]).toMatchObject({
      body: { name: ' Nour ', phone: '0111', address: '' },
      headers: { authorization: 'Bearer tok', 'content-type': 'application/json' },
    });

    await user.click(within(dialog).getByRole('button', { name: 'إلغاء' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    dialog = await openDialog(user);
    expect(within(dialog).getByText(message)).toBeTruthy();
    expect(within(dialog).getByPlaceholderText<HTMLInputElement>('مثال: مطبعة الشروق / شركة النور').value).toBe(' Nour ');
    expect(within(dialog).getByPlaceholderText<HTMLInputElement>('مثال: 01012345678').value).toBe('0111');
  });
});

describe('filterCustomers with an Arabic keyboard', () => {
  const people = [
    { id: '1', name: 'هالة', phone: '01012345678' },
    { id: '2', name: 'Omar', phone: '٠١١٢٢٢' },
  ];
  it.each([
    ['٠١٠', ['1']],
    ['۰۱۰', ['1']],
    ['011', ['2']],
    ['٠١', ['1', '2']],
  ])('%s finds %j', (search, ids) => {
    expect(filterCustomers(people, search).map((c) => c.id)).toEqual(ids);
  });
});
