export { API_ORIGIN, LOCAL_SERVICE_ORIGIN, apiUrl, queryKeyFor, resolveApiOrigin } from './url';
export { ApiClient, apiClient, buildHeaders } from './apiClient';
export type { ReadResult, ApiRequestOptions } from './apiClient';
export { ApiError } from './ApiError';
export { directRequest } from './directRequest';
export { makeIdempotencyKey, SubmissionKey } from './submissionKey';
export type { DirectRequestOptions, DirectResult } from './directRequest';
export {
  DEFAULT_REQUEST_TIMEOUT_MS,
  RequestTimeoutError,
  requestTimeoutMs,
  sendRequest,
  parseBody,
  envelopeMessage,
} from './transport';
export type { Envelope, RawAnswer, ParsedBody } from './transport';
export { onServiceSignal, emitServiceSignal, noteAnswer, noteRefusedToken } from './serviceSignals';
export type { ServiceSignal, ServiceSignalListener } from './serviceSignals';
export { FAILURE_TEXT, failureKind, failureMessage } from './failures';
export type { FailureKind, FailureTexts } from './failures';
