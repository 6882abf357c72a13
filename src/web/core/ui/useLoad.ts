import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { failureCause } from '../api/failures';

// The one way a screen loads what it shows: busy while a read is under way, the
// answer folded into what is already shown, the failure kept for the failure
// strip until a load succeeds (and logged), and the offline flag of the last
// answer. Only the latest load may write: a slow answer that a newer load (or a
// new token, or leaving the screen) has overtaken is dropped.

export interface LoadOptions<A, T> {
  /** What the screen shows before its first answer. */
  initial: T;
  /** What the screen shows after an answer; a list the answer did not carry keeps the one shown. */
  take: (answer: A, shown: T) => T;
  /** Whether the answer came from the copy kept on this device. */
  offline?: (answer: A) => boolean;
  /** The console line's prefix for a failed load ("[CustomersView] Error loading customers:"). */
  log?: string;
}

export interface Load<T> {
  data: T;
  /** A load is under way. */
  loading: boolean;
  /** A load has succeeded at least once. */
  loaded: boolean;
  /** The last answer came from the kept copy; a failed load leaves the flag as it was. */
  offline: boolean;
  /** Why the last load failed, for the failure strip; null once a load succeeds. */
  failure: unknown;
  /** Reads again; resolves when this load is done or overtaken. */
  reload: () => Promise<void>;
}

/**
 * Loads on mount and again whenever `read` changes (memoise it on what it reads
 * by). `read` rejects when there is nothing to show: no answer and no kept copy.
 */
export function useLoad<A, T>(read: () => Promise<A>, options: LoadOptions<A, T>): Load<T> {
  const [data, setData] = useState(options.initial);
  const [loading, setLoading] = useState(true);
  const [loaded, setLoaded] = useState(false);
  const [offline, setOffline] = useState(false);
  const [failure, setFailure] = useState<unknown>(null);
  const latest = useRef(0);
  // The render's own handling of an answer, without making it a reason to load again.
  const handling = useRef(options);
  useLayoutEffect(() => {
    handling.current = options;
  });

  const reload = useCallback(async () => {
    const load = ++latest.current;
    const current = () => load === latest.current;
    setLoading(true);
    try {
      const answer = await read();
      if (!current()) return;
      const { take, offline: offlineOf } = handling.current;
      setData((shown) => take(answer, shown));
      setOffline(offlineOf?.(answer) ?? false);
      setLoaded(true);
      setFailure(null);
    } catch (error) {
      const { log } = handling.current;
      if (log) console.error(log, failureCause(error));
      if (!current()) return;
      setFailure(error);
    }
    setLoading(false);
  }, [read]);

  useEffect(() => {
    void reload();
    return () => {
      latest.current += 1;
    };
  }, [reload]);

  return { data, loading, loaded, offline, failure, reload };
}
