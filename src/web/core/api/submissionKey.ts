// Idempotency keys of the client's writes. A key names one submission: it is
// made when the user presses the button and kept while the same values are
// pressed again, so a repeat after a lost answer is recognised by the service
// as the write it already made. Other values, or a success, start a new one.

const BASE36 = '0123456789abcdefghijklmnopqrstuvwxyz';

/** Prefix, epoch milliseconds and five random base-36 characters: `EXP-1765800000123-k3x9a`. */
export function makeIdempotencyKey(prefix: string, now = Date.now()): string {
  const bytes = crypto.getRandomValues(new Uint8Array(5));
  let tail = '';
  for (const byte of bytes) tail += BASE36[byte % 36];
  return `${prefix}-${now}-${tail}`;
}

export class SubmissionKey {
  private held: { key: string; values: string } | null = null;

  constructor(private readonly prefix: string) {}

  /** The key of a submission of these values (the body without its key). */
  for(values: unknown): string {
    const text = JSON.stringify(values);
    if (this.held?.values !== text) this.held = { key: makeIdempotencyKey(this.prefix), values: text };
    return this.held.key;
  }

  /** The submission was recorded: the next one is a new write. */
  done(): void {
    this.held = null;
  }
}
