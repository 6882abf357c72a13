/** A non-2xx answer to an `apiClient` request. */
export class ApiError extends Error {
  override readonly name = 'ApiError';
  constructor(
    message: string,
    /** The HTTP status of the answer. */
    readonly status: number,
    /** The answer's parsed JSON body, or null when the body was no JSON. */
    readonly data: unknown,
  ) {
    super(message);
  }
}
