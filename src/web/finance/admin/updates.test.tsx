import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, expect, it, vi } from 'vitest';
import type { UpdateProgressEvent } from '../../core/shell';

const shell = vi.hoisted(() => ({ run: vi.fn(), report: null as null | ((event: UpdateProgressEvent) => void) }));
vi.mock('../../core/shell', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../core/shell')>()),
  runManualUpdateCheck: shell.run,
}));
vi.mock('../../core/api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../core/api')>()),
  directRequest: async () => ({ kind: 'ok', status: 200, data: null, envelope: { success: true } }),
}));

import { AdminView } from './AdminView';

afterEach(cleanup);

it('follows the update check event by event, keeping the button disabled until the check ends', async () => {
  shell.run.mockImplementation((onProgress: (event: UpdateProgressEvent) => void) => {
    shell.report = onProgress;
    return new Promise(() => {});
  });
  const user = userEvent.setup({ delay: null });
  render(<AdminView token="t" />);
  await user.click(await screen.findByText('🔄 التحديثات والنظام'));
  await user.click(screen.getByText('فحص التحديثات الآن'));

  const panel = () => screen.getByTestId('update-status');
  const button = () => screen.getByText(/جارٍ الفحص|فحص التحديثات الآن/).closest('button') as HTMLButtonElement;
  expect(panel().dataset.type).toBe('CHECKING');
  expect(panel().textContent).toContain('جاري الاتصال بسيرفر التحديثات وتدقيق الإصدار المتاح...');
  expect(button().disabled).toBe(true);
  expect(button().textContent).toBe('جارٍ الفحص...');

  const emit = (event: UpdateProgressEvent) => act(() => shell.report!(event));
  emit({ type: 'DOWNLOADING', message: 'جاري تنزيل التحديث (1.0.2) ... 40%', percent: 40, newVersion: '1.0.2' });
  expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('40');
  expect(button().disabled).toBe(true);

  emit({ type: 'DOWNLOADING', message: 'بدون نسبة', newVersion: '1.0.2' } as UpdateProgressEvent);
  expect(panel().textContent).toContain('بدون نسبة');
  expect(screen.queryByRole('progressbar')).toBeNull();

  emit({ type: 'UP_TO_DATE', message: 'أنت تستخدم أحدث إصدار (v1.0.1)', currentVersion: '1.0.1' });
  expect(panel().dataset.type).toBe('UP_TO_DATE');
  expect(button().disabled).toBe(false);
  expect(shell.run).toHaveBeenCalledTimes(1);
});
