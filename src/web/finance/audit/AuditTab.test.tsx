import { cleanup, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeService, ok, refused, type FakeService, type SentRequest } from '../../test/fakeService';
import { AuditTab } from './AuditTab';

const event = (id: number, kind: string, extra: Record<string, unknown> = {}) => ({
  id,
  kind,
  createdAt: '2026-03-05T10:00:00.000Z',
  userId: 'u1',
  userName: 'سامي',
  entityType: 'orders',
  entityId: `o${id}`,
  orderNumber: null,
  amountPiastres: null,
  details: {},
  ...extra,
});

const users = [{ id: 'u1', name: 'سامي' }];
let service: FakeService;

// The first page ends on cursor "7"; the next is the last; a kind filter narrows to one event.
function page(request: SentRequest) {
  const query = new URL(request.path, 'http://x').searchParams;
  if (query.get('kind') === 'ORDER_DELETED') {
    return ok({ items: [event(9, 'ORDER_DELETED', { orderNumber: 'ORD-1', amountPiastres: 15000 })], nextCursor: null, total: 1, users });
  }
  if (query.get('cursor') === '7') return ok({ items: [event(6, 'SOME_FUTURE_THING')], nextCursor: null, total: 3, users });
  return ok({
    items: [
      event(9, 'ORDER_DELETED', { orderNumber: 'ORD-1', amountPiastres: 15000, details: { customer_name: 'مكتبة الرواد' } }),
      event(7, 'CASH_SESSION_CLOSED', { entityType: 'cash_sessions', amountPiastres: -1500, details: { differencePiastres: -1500 } }),
    ],
    nextCursor: '7',
    total: 3,
    users,
  });
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  service = fakeService({ 'GET /api/v1/audit-events': page });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const rows = () =>
  within(screen.getByRole('region', { name: 'جدول سجل الرقابة' }))
    .getAllByRole('row')
    .slice(1);

describe('the audit tab', () => {
  it('shows each event in Arabic, follows the cursor for more, and starts again on a new filter', async () => {
    render(<AuditTab token="t" />);
    // The kind's name is an option of the filter too: wait for the first row's amount.
    await screen.findByText('150.00 جم');
    expect(rows().map((row) => row.textContent)).toEqual([
      expect.stringContaining('150.00 جم'),
      expect.stringContaining('إغلاق وردية بعجز'),
    ]);
    expect(rows()[0]!.textContent).toContain('العميل: مكتبة الرواد');
    expect(rows()[1]!.textContent).toContain('-15.00 جم');

    await userEvent.click(screen.getByRole('button', { name: 'عرض المزيد' }));
    await screen.findByText('عملية أخرى');
    expect(rows()).toHaveLength(3);
    expect(screen.queryByRole('button', { name: 'عرض المزيد' })).toBeNull();
    expect(service.to('GET /api/v1/audit-events').map((request) => request.path)).toEqual([
      '/api/v1/audit-events',
      '/api/v1/audit-events?cursor=7',
    ]);

    await userEvent.selectOptions(screen.getByLabelText('نوع العملية'), 'ORDER_DELETED');
    await screen.findByText('المعروض 1 من 1 عملية');
    expect(rows()).toHaveLength(1);
    expect(service.requests.at(-1)!.path).toBe('/api/v1/audit-events?kind=ORDER_DELETED');
  });

  it("shows the service's refusal and keeps the filters", async () => {
    service.on('GET /api/v1/audit-events', (request) =>
      request.path.includes('dateFrom') ? refused(400, 'تاريخ البداية يجب ألا يكون بعد تاريخ النهاية') : page(request),
    );
    render(<AuditTab token="t" />);
    await screen.findByText('150.00 جم');
    await userEvent.type(screen.getByLabelText('من'), '2026-03-09');
    expect((await screen.findByRole('alert')).textContent).toContain('تاريخ البداية يجب ألا يكون بعد تاريخ النهاية');
    expect(screen.getByRole('button', { name: 'مسح التصفية' })).toBeTruthy();
  });
});
