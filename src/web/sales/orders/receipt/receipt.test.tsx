// A receipt puts each of the service's figures beside its own label, in both
// layouts. The figures differ from one another, so two swapped figures fail.
import { cleanup, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient } from '../../../core/api';
import { formatPiastres, statusStyle } from '../../../core/ui';
import { fakeService, ok } from '../../../test/fakeService';
import { paymentMethodLabel, RECEIPT_COLUMNS, RECEIPT_LAYOUTS, RECEIPT_TEXT } from '../labels';
import type { OrderDetail } from '../types';
import { OrderReceipt } from './OrderReceipt';
import { receiptOf } from './receiptModel';

const ORDER: OrderDetail = {
  id: 'o1',
  order_number: 'ORD-2026-12-0042',
  customer_name: 'مطبعة النور',
  customer_phone: '01012345678',
  total_amount_piastres: 41_500,
  paid_amount_piastres: 10_000,
  remaining_amount_piastres: 31_500,
  status: 'IN_PRODUCTION',
  payment_status: 'PARTIALLY_PAID',
  payment_method: 'VODAFONE_CASH',
  created_at: '2026-12-01T09:15:00.000Z',
  items: [
    {
      id: 'i1',
      item_description: 'بانر واجهة',
      width_cm: 300,
      height_cm: 200,
      unit_price_piastres: 15_000,
      quantity_scaled: 2_000,
      line_total_piastres: 30_000,
    },
    {
      id: 'i2',
      item_description: 'استيكر',
      width_cm: null,
      height_cm: null,
      unit_price_piastres: 4_600,
      quantity_scaled: 2_500,
      line_total_piastres: 11_500,
    },
  ],
};

/** Every label of a definition list with the text beside it. */
function pairs(sheet: HTMLElement): Record<string, string> {
  const found: Record<string, string> = {};
  for (const term of sheet.querySelectorAll('dt')) {
    const value = term.nextElementSibling;
    if (value?.tagName === 'DD') found[term.textContent?.trim() ?? ''] = value.textContent?.trim() ?? '';
  }
  return found;
}

beforeEach(async () => {
  await apiClient.invalidateCache(`/api/v1/orders/${ORDER.id}`);
  fakeService({ [`GET /api/v1/orders/${ORDER.id}`]: ok(ORDER) });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("the receipt's figures", () => {
  it.each(RECEIPT_LAYOUTS.map((layout) => [layout.label, layout.value] as const))(
    'stand beside their labels in the %s layout',
    async (button, layout) => {
      const user = userEvent.setup();
      render(<OrderReceipt orderId={ORDER.id} token="tok" onClose={() => {}} />);
      await user.click(screen.getByRole('radio', { name: button }));
      const sheet = await screen.findByTestId('receipt-sheet');
      expect(sheet.dataset.layout).toBe(layout);

      expect(pairs(sheet)).toMatchObject({
        [RECEIPT_TEXT.number]: ORDER.order_number,
        [RECEIPT_TEXT.customer]: ORDER.customer_name,
        [RECEIPT_TEXT.phone]: ORDER.customer_phone,
        [RECEIPT_TEXT.total]: formatPiastres(41_500),
        [RECEIPT_TEXT.paid]: formatPiastres(10_000),
        [RECEIPT_TEXT.remaining]: formatPiastres(31_500),
        [RECEIPT_TEXT.paymentStatus]: statusStyle('PARTIALLY_PAID').label,
        [RECEIPT_TEXT.paymentMethod]: paymentMethodLabel('VODAFONE_CASH'),
      });

      // Each line: its price, quantity and total in their own places.
      const lines = receiptOf(ORDER).lines;
      const expected = [
        { description: 'بانر واجهة', quantity: lines[0]!.quantity, unitPrice: formatPiastres(15_000), total: formatPiastres(30_000) },
        { description: 'استيكر', quantity: lines[1]!.quantity, unitPrice: formatPiastres(4_600), total: formatPiastres(11_500) },
      ];
      if (layout === 'a5') {
        const table = within(sheet).getByRole('table');
        const headings = within(table)
          .getAllByRole('columnheader')
          .map((cell) => cell.textContent?.trim());
        expect(headings).toEqual([...RECEIPT_COLUMNS]);
        const cellsOf = (row: HTMLElement) =>
          within(row)
            .getAllByRole('cell')
            .map((cell) => cell.textContent?.trim());
        const rows = within(table).getAllByRole('row').slice(1);
        expect(rows.map(cellsOf)).toEqual(
          expected.map((line, at) => [line.description, at === 0 ? '300×200 سم' : '—', line.quantity, line.unitPrice, line.total]),
        );
      } else {
        const items = within(sheet).getAllByRole('listitem');
        expect(items).toHaveLength(2);
        items.forEach((item, at) => {
          const line = expected[at]!;
          expect(within(item).getByText(line.description)).toBeTruthy();
          expect(within(item).getByText(`${line.quantity} × ${line.unitPrice}`)).toBeTruthy();
          expect(within(item).getByText(line.total)).toBeTruthy();
        });
      }
    },
  );
});
