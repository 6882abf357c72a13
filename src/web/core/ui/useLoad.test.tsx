import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { usableReads, type DirectResult } from '../api';
import { useLoad } from './useLoad';

afterEach(cleanup);

interface Answer {
  list: string[] | null;
  offline: boolean;
}

/** A read the test answers by hand, one pending promise per call. */
function pendingReads() {
  const calls: Array<{ answer: (value: Answer) => void; fail: (error: unknown) => void }> = [];
  const read = () =>
    new Promise<Answer>((answer, fail) => {
      calls.push({ answer, fail });
    });
  return { read, calls };
}

const options = {
  initial: [] as string[],
  take: (answer: Answer, shown: string[]) => answer.list ?? shown,
  offline: (answer: Answer) => answer.offline,
};

describe('useLoad', () => {
  it('lets the latest load write: a slow earlier answer, to a reload or to a former read, is dropped', async () => {
    const first = pendingReads();
    const { result, rerender } = renderHook(({ read }) => useLoad(read, options), { initialProps: { read: first.read } });
    await waitFor(() => expect(first.calls).toHaveLength(1));

    let reload!: Promise<void>;
    act(() => {
      reload = result.current.reload();
    });
    await act(async () => {
      first.calls[1]!.answer({ list: ['new'], offline: false });
      await reload;
    });
    expect(result.current).toMatchObject({ data: ['new'], loading: false, loaded: true });
    await act(async () => first.calls[0]!.answer({ list: ['old'], offline: true }));
    expect(result.current).toMatchObject({ data: ['new'], offline: false });

    // A new read (another token, another period) overtakes the one still on its way.
    act(() => {
      void result.current.reload();
    });
    const second = pendingReads();
    rerender({ read: second.read });
    await waitFor(() => expect(second.calls).toHaveLength(1));
    await act(async () => first.calls[2]!.answer({ list: ['former'], offline: false }));
    expect(result.current).toMatchObject({ data: ['new'], loading: true });
    await act(async () => second.calls[0]!.answer({ list: ['current'], offline: false }));
    expect(result.current).toMatchObject({ data: ['current'], loading: false });
  });

  it('keeps what is shown through a failure and an empty answer, and clears the failure on the next success', async () => {
    const { read, calls } = pendingReads();
    const { result } = renderHook(() => useLoad(read, options));
    await waitFor(() => expect(calls).toHaveLength(1));
    await act(async () => calls[0]!.answer({ list: ['a', 'b'], offline: true }));

    const down = new TypeError('Failed to fetch');
    await act(async () => {
      const reload = result.current.reload();
      calls[1]!.fail(down);
      await reload;
    });
    expect(result.current).toMatchObject({ data: ['a', 'b'], offline: true, loaded: true, loading: false, failure: down });

    await act(async () => {
      const reload = result.current.reload();
      calls[2]!.answer({ list: null, offline: false });
      await reload;
    });
    expect(result.current).toMatchObject({ data: ['a', 'b'], offline: false, failure: null });
  });
});

describe('usableReads', () => {
  const ok: DirectResult = { kind: 'ok', status: 200, data: [], envelope: { success: true, data: [] } };
  const forbidden: DirectResult = { kind: 'refused', status: 403, message: 'ممنوع', envelope: null };
  it.each<[string, DirectResult, boolean]>([
    ['a refusal below 500 is an answer', forbidden, false],
    ['an unreachable service fails the load', { kind: 'unreachable', error: new TypeError('Failed to fetch') }, true],
    ['an answer that is not JSON fails the load', { kind: 'not-json', status: 502 }, true],
    ['a failure of the service itself fails the load', { kind: 'refused', status: 500, message: null, envelope: null }, true],
  ])('%s', (_name, answer, fails) => {
    const answers = [ok, answer] as const;
    let thrown: unknown = null;
    try {
      expect(usableReads(answers)).toBe(answers);
    } catch (failure) {
      thrown = failure;
    }
    expect(thrown).toBe(fails ? answer : null);
  });
});
