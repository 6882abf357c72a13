// The pending operations in the user's hands: a discard asks first and names
// the order, an edit puts the changed order in place of the queued one, and
// the service's reason for a refusal stands on the refused operation. The
// outbox is the real one (the local store on the test's database).
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { localStore, type OutboxOperation } from '../../core/store';
import { fakeService, ok } from '../../test/fakeService';
import { ENTRY_FORM_TEXT, PENDING_TEXT } from './labels';
import { orderTitle, PendingOperationsPanel } from './PendingOperationsPanel';
import { rowOf } from './queuedOrders';

function queuedOrder(operationId: string, customer: string, unitPrice: string, clientTimestamp: string): OutboxOperation {
  return {
    operationId,
    entityType: 'orders',
    entityId: null,
    action: 'INSERT',
    idempotencyKey: `IDEM-ORD-${operationId}`,
    payload: {
      customerId: '',
      customer: { name: customer, phone: '01000000000', idempotencyKey: `CUS-${operationId}` },
      paymentMethod: 'CASH',
      items: [{ productType: 'BANNER', itemDescription: 'بانر', widthCm: null, heightCm: null, unitPrice, quantity: '1.000' }],
    },
    clientTimestamp,
  };
}

const WAITING = queuedOrder('op-waiting', 'سارة علي', '150.00', '2026-12-01T09:00:00.000Z');
const REFUSED = queuedOrder('op-refused', 'مطبعة النور', '20,00', '2026-12-01T09:05:00.000Z');
const REASON = 'سعر الوحدة غير صالح: 20,00';

const rows = () => screen.getAllByTestId('pending-operation');
const rowFor = (customer: string) => rows().find((row) => row.textContent?.includes(customer))!;
const queue = () => localStore.getOutboxQueue();

beforeEach(async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  await localStore.removeOutboxOperations((await queue()).map((operation) => operation.operationId));
  await localStore.saveOutboxOperation(WAITING);
  await localStore.saveOutboxOperation(REFUSED);
  await localStore.setPushOutcomes({ [REFUSED.operationId]: { state: 'REJECTED', message: REASON, at: '2026-12-01T09:06:00.000Z' } });
  // No token is stored, so no pass sends anything while the panel is open.
  fakeService({ 'GET /api/v1/customers': ok({ items: [] }), 'GET /api/v1/products': ok([]) });
});
afterEach(async () => {
  cleanup();
  vi.unstubAllGlobals();
  await localStore.setPushOutcomes({});
});

async function openPanel() {
  render(<PendingOperationsPanel token="tok" onClose={() => {}} />);
  await waitFor(() => expect(rows()).toHaveLength(2));
}

describe('the pending operations panel', () => {
  it("shows the service's reason on the refused operation only", async () => {
    await openPanel();
    const refused = rowFor('مطبعة النور');
    expect(refused.dataset.state).toBe('refused');
    expect(within(refused).getByTestId('service-message').textContent).toBe(REASON);
    expect(within(refused).getByText(PENDING_TEXT.refused)).toBeTruthy();
    const waiting = rowFor('سارة علي');
    expect(waiting.dataset.state).toBe('waiting');
    expect(within(waiting).queryByTestId('service-message')).toBeNull();
  });

  it('asks before discarding, naming the order; keeping it changes nothing, confirming removes that one only', async () => {
    const user = userEvent.setup();
    await openPanel();
    await user.click(within(rowFor('سارة علي')).getByRole('button', { name: PENDING_TEXT.discard }));
    const question = screen.getByRole('alertdialog', { name: PENDING_TEXT.confirmTitle });
    expect(question.textContent).toContain(orderTitle(rowOf({ operation: WAITING, lastPush: null }, [])));
    expect(question.textContent).toContain('سارة علي');
    expect(await queue()).toHaveLength(2);

    await user.click(within(question).getByRole('button', { name: PENDING_TEXT.keep }));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(await queue()).toHaveLength(2);

    await user.click(within(rowFor('سارة علي')).getByRole('button', { name: PENDING_TEXT.discard }));
    await user.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: PENDING_TEXT.discard }));
    await screen.findByText(PENDING_TEXT.discarded);
    expect((await queue()).map((operation) => operation.operationId)).toEqual([REFUSED.operationId]);
    expect(rows()).toHaveLength(1);
  });

  it('an edited order replaces the queued one under a new key, and its old refusal goes with it', async () => {
    const user = userEvent.setup();
    await openPanel();
    await user.click(within(rowFor('مطبعة النور')).getByRole('button', { name: PENDING_TEXT.edit }));
    const form = await screen.findByRole('dialog', { name: ENTRY_FORM_TEXT.editTitle });
    const price = within(form).getByLabelText(ENTRY_FORM_TEXT.unitPrice);
    expect((price as HTMLInputElement).value).toBe('20,00');
    fireEvent.change(price, { target: { value: '20.00' } });
    await user.click(within(form).getByRole('button', { name: ENTRY_FORM_TEXT.submit }));
    await screen.findByText(PENDING_TEXT.edited);

    const after = await queue();
    expect(after).toHaveLength(2);
    expect(after.some((operation) => operation.operationId === REFUSED.operationId)).toBe(false);
    const edited = after.find((operation) => operation.operationId !== WAITING.operationId)!;
    expect(edited.payload).toMatchObject({ customer: { name: 'مطبعة النور' }, items: [{ unitPrice: '20.00' }] });
    expect(edited.idempotencyKey).not.toBe(REFUSED.idempotencyKey);
    expect(after.find((operation) => operation.operationId === WAITING.operationId)).toEqual(WAITING);
    await waitFor(() => expect(rowFor('مطبعة النور').dataset.state).toBe('waiting'));
  });
});
