import { cleanup, configure, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.setConfig({ testTimeout: 20_000 });
configure({ asyncUtilTimeout: 5000 });
import { fakeService, ok, refused, type FakeService } from '../../test/fakeService';
import { ExtraMaterialDialog } from './ExtraMaterialDialog';

let service: FakeService;

beforeEach(() => {
  service = fakeService({
    'GET /api/v1/production/materials': ok({
      items: [
        { id: 'paper', name: 'ورق كوشيه', unit_of_measure: 'PIECE' },
        { id: 'flex', name: 'فليكس', unit_of_measure: 'SQM' },
      ],
    }),
  });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function open(onRecorded = vi.fn(), onClose = vi.fn()) {
  render(<ExtraMaterialDialog open token="t" jobId="j1" orderNumber="ORD-2026-12-0001" onClose={onClose} onRecorded={onRecorded} />);
  return { onRecorded, onClose };
}

describe('ExtraMaterialDialog', () => {
  it('records waste once per submission, keeping its key across a refused try', async () => {
    const user = userEvent.setup();
    service.on('POST /api/v1/production/jobs/j1/materials', refused(409, 'لا يمكن صرف خامة لطلب ملغي'));
    const { onRecorded, onClose } = open();
    await user.selectOptions(await screen.findByLabelText('الخامة *'), 'flex');
    await user.type(screen.getByLabelText('الكمية المصروفة *'), '0.75');
    await user.click(screen.getByLabelText('هالك'));
    await user.click(screen.getByRole('button', { name: 'تسجيل الصرف' }));
    expect(await screen.findByText(/لا يمكن صرف خامة لطلب ملغي/)).toBeTruthy();

    service.on('POST /api/v1/production/jobs/j1/materials', ok({ movementId: 'mv1' }, 201));
    await user.click(screen.getByRole('button', { name: 'تسجيل الصرف' }));
    await waitFor(() => expect(onRecorded).toHaveBeenCalledTimes(1));
    expect(onClose).toHaveBeenCalled();

    const [first, second] = service.to('POST /api/v1/production/jobs/j1/materials');
    expect(first!.body).toMatchObject({ materialId: 'flex', quantity: '0.75', reason: 'WASTE', notes: '' });
    expect((first!.body as { idempotencyKey: string }).idempotencyKey).toMatch(/^XTR-\d+-[0-9a-z]{5}$/);
    expect((second!.body as { idempotencyKey: string }).idempotencyKey).toBe((first!.body as { idempotencyKey: string }).idempotencyKey);
  });

  it('sends extra use with its notes, and refuses a quantity that is not a number without a request', async () => {
    const user = userEvent.setup();
    service.on('POST /api/v1/production/jobs/j1/materials', ok({ movementId: 'mv2' }, 201));
    open();
    await screen.findByLabelText('الخامة *');
    await user.type(screen.getByLabelText('الكمية المصروفة *'), '0');
    await user.click(screen.getByRole('button', { name: 'تسجيل الصرف' }));
    expect(await screen.findByText(/أدخل كمية أكبر من صفر/)).toBeTruthy();
    expect(service.writes()).toHaveLength(0);

    await user.clear(screen.getByLabelText('الكمية المصروفة *'));
    await user.type(screen.getByLabelText('الكمية المصروفة *'), '2');
    await user.click(screen.getByLabelText('إضافي'));
    await user.type(screen.getByLabelText('ملاحظات'), 'طلب العميل نسخة زيادة');
    await user.click(screen.getByRole('button', { name: 'تسجيل الصرف' }));
    await waitFor(() => expect(service.writes()).toHaveLength(1));
    expect(service.writes()[0]!.body).toMatchObject({
      materialId: 'paper',
      quantity: '2',
      reason: 'EXTRA',
      notes: 'طلب العميل نسخة زيادة',
    });
  });

  it('says in Arabic when the service cannot be reached', async () => {
    const user = userEvent.setup();
    service.on('POST /api/v1/production/jobs/j1/materials', 'unreachable');
    open();
    await screen.findByLabelText('الخامة *');
    await user.type(screen.getByLabelText('الكمية المصروفة *'), '1');
    await user.click(screen.getByRole('button', { name: 'تسجيل الصرف' }));
    expect(await screen.findByText(/لم يُسجل الصرف/)).toBeTruthy();
  });
});
