import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import type { QimoIpc } from './bridge';
import { updateServerHost } from './settings';
import shellErrorTexts from './shellErrorTexts.json';
import { manualCheckErrorMessage, runManualUpdateCheck, runSilentUpdateCheck, type UpdateProgressEvent } from './updateChecks';

interface FakeShell {
  check: unknown | Error;
  progress?: unknown[];
  installError?: Error;
}

// A stand-in for the shell's bridge that answers the updater commands the way
// the protocol fixes them and records every call.
function installFakeBridge(shell: FakeShell) {
  const calls: { command: string; args?: Record<string, unknown> }[] = [];
  const channels = new Map<number, (message: unknown) => void>();
  let nextChannel = 1;
  const bridge: QimoIpc = {
    async invoke(command, args) {
      calls.push({ command, args });
      switch (command) {
        case 'updater_check':
          if (shell.check instanceof Error) throw shell.check;
          return shell.check;
        case 'updater_download_and_install': {
          const send = channels.get(args?.onEvent as number);
          for (const message of shell.progress ?? []) send?.(message);
          if (shell.installError) throw shell.installError;
          return null;
        }
        case 'process_restart':
          return null;
        default:
          throw new Error(`unknown command ${command}`);
      }
    },
    channel(onMessage) {
      channels.set(nextChannel, onMessage);
      return nextChannel++;
    },
    closeChannel(id) {
      channels.delete(id);
    },
  };
  window.__QIMO_IPC__ = bridge;
  return calls;
}

const offered = { rid: 7, currentVersion: '1.0.1', version: '1.2.0', date: null, body: 'fixes', rawJson: { version: '1.2.0' } };

let log: MockInstance<typeof console.log>;
let warn: MockInstance<typeof console.warn>;
beforeEach(() => {
  log = vi.spyOn(console, 'log').mockImplementation(() => {});
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  delete window.__QIMO_IPC__;
  vi.useRealTimers();
});

const logged = () => log.mock.calls.map((call) => call.join(' '));

describe('outside the shell', () => {
  it('the silent check only logs and the manual check reports the browser environment', async () => {
    await runSilentUpdateCheck();
    expect(logged()).toEqual(['[AutoUpdate] Web browser environment detected. Skipping native updater.']);

    const events: UpdateProgressEvent[] = [];
    const result = await runManualUpdateCheck((event) => events.push(event));
    const message = 'فحص التحديثات المباشرة متاح فقط داخل تطبيق سطح المكتب (Desktop App).';
    expect(events).toEqual([{ type: 'ERROR', message, rawError: 'Browser Environment' }]);
    expect(result).toEqual({ success: false, message });
  });
});

describe('no update offered', () => {
  it('reports the installed version', async () => {
    installFakeBridge({ check: null });
    await runSilentUpdateCheck();
    expect(logged()[1]).toBe('[AutoUpdate] Application is up-to-date.');

    const events: UpdateProgressEvent[] = [];
    const result = await runManualUpdateCheck((event) => events.push(event));
    const message = 'أنت تستخدم أحدث إصدار بالفعل (v1.0.1). لا توجد تحديثات جديدة متوفرة حالياً.';
    expect(events.map((event) => event.type)).toEqual(['CHECKING', 'UP_TO_DATE']);
    expect(events[1]).toEqual({ type: 'UP_TO_DATE', message, currentVersion: '1.0.1' });
    expect(result).toEqual({ success: true, status: 'UP_TO_DATE', message });
  });
});

describe('an update offered', () => {
  const noLength = [
    { event: 'Started', data: {} },
    { event: 'Progress', data: { chunkLength: 4096 } },
    { event: 'Progress', data: { chunkLength: 4096 } },
    { event: 'Finished' },
  ];

  it('installs silently, logging each stage, then relaunches', async () => {
    const calls = installFakeBridge({ check: offered, progress: noLength });
    await runSilentUpdateCheck();
    expect(logged().slice(1)).toEqual([
      '[AutoUpdate] New version 1.2.0 found! Downloading silently in background...',
      '[AutoUpdate] Download started. Total size: 0 bytes',
      '[AutoUpdate] Download finished. Silent installation complete.',
      '[AutoUpdate] Update installed successfully.',
      '[AutoUpdate] Safe window reached. Relaunching QIMO ERP with updated version...',
    ]);
    expect(calls.map((call) => call.command)).toEqual(['updater_check', 'updater_download_and_install', 'process_restart']);
    expect(calls[1]?.args).toMatchObject({ rid: 7 });
  });

  it('reports progress without a Content-Length as 0.00 MiB and 0 %, then relaunches after 1500 ms', async () => {
    vi.useFakeTimers();
    const calls = installFakeBridge({ check: offered, progress: noLength });
    const events: UpdateProgressEvent[] = [];
    const result = await runManualUpdateCheck((event) => events.push(event));
    expect(events.map((event) => [event.type, 'percent' in event ? event.percent : null, event.message])).toEqual([
      ['CHECKING', null, 'جاري الاتصال بسيرفر التحديثات وتدقيق الإصدار المتاح...'],
      ['DOWNLOADING', 0, 'يتوفر إصدار جديد (1.2.0). جاري تنزيل ملف التحديث وتثبيته...'],
      ['DOWNLOADING', 0, 'بدأ تنزيل التحديث (1.2.0) — الحجم الكلي: 0.00 ميجابايت'],
      ['DOWNLOADING', 0, 'جاري تنزيل التحديث (1.2.0) ... 0%'],
      ['DOWNLOADING', 0, 'جاري تنزيل التحديث (1.2.0) ... 0%'],
      ['INSTALLED', 100, 'تم تثبيت التحديث (1.2.0) بنجاح! سيتم إعادة تشغيل التطبيق تلقائياً خلال ثوانٍ...'],
    ]);
    expect(result).toEqual({ success: true, status: 'INSTALLED', newVersion: '1.2.0' });
    vi.advanceTimersByTime(1499);
    expect(calls.some((call) => call.command === 'process_restart')).toBe(false);
    vi.advanceTimersByTime(1);
    expect(calls.some((call) => call.command === 'process_restart')).toBe(true);
  });

  it('rounds half percents up and shows the size in mebibytes', async () => {
    installFakeBridge({
      check: offered,
      progress: [
        { event: 'Started', data: { contentLength: 3_145_728 } },
        { event: 'Progress', data: { chunkLength: 393_216 } },
        { event: 'Progress', data: { chunkLength: 2_752_512 } },
        { event: 'Finished' },
      ],
    });
    const events: UpdateProgressEvent[] = [];
    await runManualUpdateCheck((event) => events.push(event));
    expect(events[2]?.message).toContain('الحجم الكلي: 3.00 ميجابايت');
    expect(events.slice(3, 5).map((event) => ('percent' in event ? event.percent : null))).toEqual([13, 100]);
  });
});

describe('failures', () => {
  const host = updateServerHost();
  it.each([
    [
      'invalid peer certificate: UnknownIssuer',
      `خطأ في شهادة الأمان (SSL) لـ ${host} — اسم النطاق غير مطابق أو الشهادة غير مفعلة بالسيرفر.`,
    ],
    ['SEC_E_WRONG_PRINCIPAL', `خطأ في شهادة الأمان (SSL) لـ ${host}`],
    ['error sending request: network unreachable (connect)', 'تعذر الاتصال بسيرفر التحديثات، تحقق من اتصال الإنترنت وحاول مرة أخرى.'],
    ['The signature verification failed', 'فشل التحقق من التوقيع الرقمي لملف التحديث، يرجى التواصل مع الدعم الفني.'],
    ['None of the fallback platforms `["windows-x86_64-nsis"]` were found', 'تعذر استكمال فحص التحديثات.'],
  ])('%s', async (rawError, lead) => {
    installFakeBridge({ check: new Error(rawError) });
    const events: UpdateProgressEvent[] = [];
    const result = await runManualUpdateCheck((event) => events.push(event));
    const last = events[events.length - 1];
    expect(last).toMatchObject({ type: 'ERROR', rawError });
    expect(last?.message.startsWith(lead)).toBe(true);
    expect(last?.message.endsWith(` [تفاصيل الخطأ التقني: ${rawError}]`)).toBe(true);
    expect(result).toEqual({ success: false, message: last?.message, rawError });
  });

  // The shell's own texts, as its updater writes them (its integration tests keep the file true).
  const network = 'تعذر الاتصال بسيرفر التحديثات، تحقق من اتصال الإنترنت وحاول مرة أخرى.';
  const certificate = `خطأ في شهادة الأمان (SSL) لـ ${host} — اسم النطاق غير مطابق أو الشهادة غير مفعلة بالسيرفر.`;
  it.each([
    ...shellErrorTexts.network.map((entry) => [entry.case, entry.text, network] as const),
    ...shellErrorTexts.certificate.map((entry) => [entry.case, entry.text, certificate] as const),
  ])("the shell's text for %s", (_name, rawError, lead) => {
    expect(manualCheckErrorMessage(rawError)).toBe(`${lead} [تفاصيل الخطأ التقني: ${rawError}]`);
  });

  it('the signature wording for a package signed for another file', () => {
    const rawError = 'The signature was made for the file `setup-1.0.1`, not for the package `setup-1.0.2`';
    expect(manualCheckErrorMessage(rawError).startsWith('فشل التحقق من التوقيع الرقمي لملف التحديث')).toBe(true);
  });

  it('a failed install is one console warning in the silent check', async () => {
    installFakeBridge({ check: offered, installError: new Error('The signature verification failed') });
    await runSilentUpdateCheck();
    expect(warn).toHaveBeenCalledWith(
      '[AutoUpdate] Silent check failed (Network/SSL/DNS or Server offline):',
      'The signature verification failed',
    );
  });
});
