// Where the service lives. A page opened from the service itself (a browser on
// 127.0.0.1 or localhost) talks to its own origin; everywhere else, including
// the desktop shell's asset origin, the service is the local one on port 3000.

export const LOCAL_SERVICE_ORIGIN = 'http://127.0.0.1:3000';
const API_PREFIX = '/api/v1/';

interface PageLocation {
  hostname: string;
  protocol: string;
}

export function resolveApiOrigin(location: PageLocation | undefined): string {
  if (!location) return LOCAL_SERVICE_ORIGIN;
  const localHost = location.hostname === '127.0.0.1' || location.hostname === 'localhost';
  const web = location.protocol === 'http:' || location.protocol === 'https:';
  return localHost && web ? '' : LOCAL_SERVICE_ORIGIN;
}

/** Settled once, when the client starts. */
export const API_ORIGIN: string = resolveApiOrigin(globalThis.location);

/** The full URL of a service path; absolute URLs pass unchanged. */
export function apiUrl(path?: string | null, origin: string = API_ORIGIN): string {
  if (!path) return origin;
  if (path.startsWith('http://') || path.startsWith('https://')) return path;
  return origin + (path.startsWith('/') ? path : `/${path}`);
}

/** The cache key of a read: the path as the caller wrote it, without "/api/v1/". */
export function queryKeyFor(path: string): string {
  return path.startsWith(API_PREFIX) ? path.slice(API_PREFIX.length) : path;
}
