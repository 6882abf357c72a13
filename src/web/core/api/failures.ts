import { ApiError } from './ApiError';
import type { DirectResult } from './directRequest';
import { envelopeMessage } from './transport';

// The one mapping from a failed request to the Arabic text a screen shows.
// Transport errors ("Failed to fetch", time-outs) never reach a screen as they
// are: they become the screen's text for an unreachable service.

export const FAILURE_TEXT = {
  unreachable: 'تعذر الاتصال بالخادم، حاول مرة أخرى.',
  server: 'حدث خطأ داخلي في الخادم، يرجى المحاولة لاحقاً.',
  badAnswer: 'حدث خطأ في استجابة الخادم، يرجى إعادة المحاولة.',
  refused: 'رفض الخادم الطلب',
  sessionEnded: 'انتهت الجلسة، يرجى تسجيل الدخول مرة أخرى',
} as const;

export interface FailureTexts {
  /** Shown when the service could not be reached. */
  unreachable?: string;
  /** Shown when the service refused without a message of its own. */
  fallback?: string;
}

/** The kinds of failure a screen tells apart. */
export type FailureKind = 'unreachable' | 'server' | 'bad-answer' | 'refused';

type Failed = Exclude<DirectResult, { kind: 'ok' }>;

function isDirectResult(value: unknown): value is Failed {
  return value !== null && typeof value === 'object' && 'kind' in value && typeof (value as { kind: unknown }).kind === 'string';
}

// ApiError carries the envelope's message, or "HTTP error <status>" when the
// answer had none; only the former is the service's own text.
function serviceText(error: ApiError): string | null {
  return envelopeMessage(error.data) ?? (/^HTTP error \d+$/.test(error.message) ? null : error.message || null);
}

function statusKind(status: number): FailureKind {
  return status >= 500 ? 'server' : 'refused';
}

/** What kind of failure an error or a direct request's result is. */
export function failureKind(failure: unknown): FailureKind {
  if (isDirectResult(failure)) {
    if (failure.kind === 'unreachable') return 'unreachable';
    if (failure.kind === 'not-json') return failure.status >= 500 ? 'server' : 'bad-answer';
    return envelopeMessage(failure.envelope) ? 'refused' : statusKind(failure.status);
  }
  if (failure instanceof ApiError) return serviceText(failure) ? 'refused' : statusKind(failure.status);
  // A body that did not parse is an answer, only a broken one.
  if (failure instanceof SyntaxError) return 'bad-answer';
  return 'unreachable';
}

/** The Arabic text for a failed request: the service's own message when it sent one. */
export function failureMessage(failure: unknown, texts: FailureTexts = {}): string {
  const kind = failureKind(failure);
  if (kind === 'unreachable') return texts.unreachable ?? FAILURE_TEXT.unreachable;
  if (kind === 'server') return FAILURE_TEXT.server;
  if (kind === 'bad-answer') return FAILURE_TEXT.badAnswer;
  const message = isDirectResult(failure)
    ? failure.kind === 'refused'
      ? failure.message
      : null
    : failure instanceof ApiError
      ? serviceText(failure)
      : null;
  return message || texts.fallback || FAILURE_TEXT.refused;
}

/**
 * A read whose answer a screen cannot use: the service was not reached, its answer was not
 * JSON, or it failed itself (5xx). A refusal below 500 is an answer the screen reads as one.
 */
export function isFailedRead(result: DirectResult): boolean {
  return result.kind === 'unreachable' || result.kind === 'not-json' || (result.kind === 'refused' && result.status >= 500);
}

/** What a log line gives of a failure: the transport's own error when the service was not reached. */
export function failureCause(failure: unknown): unknown {
  return isDirectResult(failure) && failure.kind === 'unreachable' ? failure.error : failure;
}

/**
 * The direct reads of one load, when the screen can use every answer; else it throws the first
 * that failed, so the load fails with it as it does when a cached read has no copy to fall back on.
 */
export function usableReads<T extends readonly DirectResult<unknown>[]>(answers: T): T {
  const failed = answers.find(isFailedRead);
  if (failed !== undefined) throw failed;
  return answers;
}
