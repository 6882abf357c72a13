// The two update routines of the page: the silent check that the root
// component starts once, and the manual check of the administration screen.
// Both find the shell by its bridge and load the updater and process clients
// only when they run, so neither reaches the entry bundle.
import { isInsideShell } from './bridge';
import { APP_VERSION, UPDATE_ENDPOINT, updateServerHost } from './settings';
import type { DownloadEvent } from './updater';

export type UpdateProgressEvent =
  | { type: 'CHECKING'; message: string }
  | { type: 'UP_TO_DATE'; message: string; currentVersion: string }
  | { type: 'DOWNLOADING'; message: string; percent: number; newVersion: string }
  | { type: 'INSTALLED'; message: string; percent: number; newVersion: string }
  | { type: 'ERROR'; message: string; rawError: string };

export type UpdateCheckResult =
  | { success: true; status: 'UP_TO_DATE'; message: string }
  | { success: true; status: 'INSTALLED'; newVersion: string }
  | { success: false; message: string; rawError?: string };

const RELAUNCH_DELAY_MS = 1500;
const MEBIBYTE = 1_048_576;

async function loadClients() {
  const [updater, process] = await Promise.all([import('./updater'), import('./process')]);
  return { updater, process };
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string') {
    return (error as { message: string }).message;
  }
  return String(error);
}

/** Received bytes as a whole percent of the total, halves rounded up; 0 without a total. */
export function downloadPercent(received: number, total: number): number {
  if (!(total > 0)) return 0;
  return Math.floor((200 * received + total) / (2 * total));
}

export function mebibytes(bytes: number): string {
  return (bytes / MEBIBYTE).toFixed(2);
}

// What the shell's updater writes for a failure, by kind (libcurl's own words for the transport;
// shellErrorTexts.json holds real samples). A certificate that cannot be trusted is named as such;
// any other failure to reach the server, TLS handshakes and time-outs included, is a network one.
const CERTIFICATE_TEXTS = ['SEC_E_WRONG_PRINCIPAL', 'certificate'];
const NETWORK_TEXTS = [
  'Failed to fetch',
  'network',
  'dns',
  'connect',
  'Could not resolve host',
  "Couldn't resolve host",
  'Timeout was reached',
  'timed out',
  'SSL',
  'TLS',
];
const SIGNATURE_TEXTS = ['signature', 'pubkey'];

/** The message shown for a failed manual check, picked from the technical text. */
export function manualCheckErrorMessage(rawError: string, endpoint: string = UPDATE_ENDPOINT): string {
  const has = (needles: string[]) => needles.some((needle) => rawError.includes(needle));
  let lead: string;
  if (has(CERTIFICATE_TEXTS)) {
    lead = `خطأ في شهادة الأمان (SSL) لـ ${updateServerHost(endpoint)} — اسم النطاق غير مطابق أو الشهادة غير مفعلة بالسيرفر.`;
  } else if (has(NETWORK_TEXTS)) {
    lead = 'تعذر الاتصال بسيرفر التحديثات، تحقق من اتصال الإنترنت وحاول مرة أخرى.';
  } else if (has(SIGNATURE_TEXTS)) {
    lead = 'فشل التحقق من التوقيع الرقمي لملف التحديث، يرجى التواصل مع الدعم الفني.';
  } else {
    lead = 'تعذر استكمال فحص التحديثات.';
  }
  return `${lead} [تفاصيل الخطأ التقني: ${rawError}]`;
}

/** Installs an available update without asking; only the console hears of it. Never throws. */
export async function runSilentUpdateCheck(): Promise<void> {
  if (!isInsideShell()) {
    console.log('[AutoUpdate] Web browser environment detected. Skipping native updater.');
    return;
  }
  console.log(`[AutoUpdate] Checking for updates from ${UPDATE_ENDPOINT} ...`);
  try {
    const { updater, process } = await loadClients();
    const update = await updater.check();
    if (!update) {
      console.log('[AutoUpdate] Application is up-to-date.');
      return;
    }
    console.log(`[AutoUpdate] New version ${update.version} found! Downloading silently in background...`);
    await update.downloadAndInstall((event: DownloadEvent) => {
      switch (event.event) {
        case 'Started':
          console.log(`[AutoUpdate] Download started. Total size: ${event.data.contentLength ?? 0} bytes`);
          break;
        case 'Finished':
          console.log('[AutoUpdate] Download finished. Silent installation complete.');
          break;
      }
    });
    console.log('[AutoUpdate] Update installed successfully.');
    console.log('[AutoUpdate] Safe window reached. Relaunching QIMO ERP with updated version...');
    await process.relaunch();
  } catch (error) {
    console.warn('[AutoUpdate] Silent check failed (Network/SSL/DNS or Server offline):', errorText(error));
  }
}

/** Checks, downloads and installs an update, reporting each stage. Never throws. */
export async function runManualUpdateCheck(onProgress?: (event: UpdateProgressEvent) => void): Promise<UpdateCheckResult> {
  const report = (event: UpdateProgressEvent) => {
    try {
      onProgress?.(event);
    } catch (error) {
      console.error('[AutoUpdate] Progress callback failed:', error);
    }
  };

  if (!isInsideShell()) {
    const message = 'فحص التحديثات المباشرة متاح فقط داخل تطبيق سطح المكتب (Desktop App).';
    report({ type: 'ERROR', message, rawError: 'Browser Environment' });
    return { success: false, message };
  }

  report({ type: 'CHECKING', message: 'جاري الاتصال بسيرفر التحديثات وتدقيق الإصدار المتاح...' });
  try {
    const { updater, process } = await loadClients();
    const update = await updater.check();
    if (!update) {
      const message = `أنت تستخدم أحدث إصدار بالفعل (v${APP_VERSION}). لا توجد تحديثات جديدة متوفرة حالياً.`;
      report({ type: 'UP_TO_DATE', message, currentVersion: APP_VERSION });
      return { success: true, status: 'UP_TO_DATE', message };
    }

    const newVersion = update.version;
    report({
      type: 'DOWNLOADING',
      percent: 0,
      newVersion,
      message: `يتوفر إصدار جديد (${newVersion}). جاري تنزيل ملف التحديث وتثبيته...`,
    });
    let total = 0;
    let received = 0;
    await update.downloadAndInstall((event: DownloadEvent) => {
      switch (event.event) {
        case 'Started':
          total = event.data.contentLength ?? 0;
          report({
            type: 'DOWNLOADING',
            percent: 0,
            newVersion,
            message: `بدأ تنزيل التحديث (${newVersion}) — الحجم الكلي: ${mebibytes(total)} ميجابايت`,
          });
          break;
        case 'Progress': {
          received += event.data.chunkLength;
          const percent = downloadPercent(received, total);
          report({ type: 'DOWNLOADING', percent, newVersion, message: `جاري تنزيل التحديث (${newVersion}) ... ${percent}%` });
          break;
        }
        case 'Finished':
          report({
            type: 'INSTALLED',
            percent: 100,
            newVersion,
            message: `تم تثبيت التحديث (${newVersion}) بنجاح! سيتم إعادة تشغيل التطبيق تلقائياً خلال ثوانٍ...`,
          });
          break;
      }
    });

    setTimeout(() => {
      process.relaunch().catch((error: unknown) => console.error('[AutoUpdate] Relaunch failed:', error));
    }, RELAUNCH_DELAY_MS);
    return { success: true, status: 'INSTALLED', newVersion };
  } catch (error) {
    const rawError = errorText(error);
    const message = manualCheckErrorMessage(rawError);
    console.error('[AutoUpdate Manual Check Error]:', error);
    report({ type: 'ERROR', message, rawError });
    return { success: false, message, rawError };
  }
}
