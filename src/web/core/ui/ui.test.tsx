import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { formatDateNumeric, formatPiastres, formatThousandths, piastresToPounds } from './format';
import { Modal } from './Modal';
import { StatusBadge } from './StatusBadge';

afterEach(cleanup);

describe('format helpers', () => {
  it.each([
    [250, '2.50 جم'],
    [0, '0.00 جم'],
    [-5, '-0.05 جم'],
    [123456789, '1234567.89 جم'],
    [null, '0.00 جم'],
  ])('formatPiastres(%s) is %s', (piastres, text) => {
    expect(formatPiastres(piastres)).toBe(text);
  });

  it('keeps Western digits for pounds and thousandths', () => {
    expect(piastresToPounds(1001)).toBe('10.01');
    expect(formatThousandths(12500)).toBe('12.500');
    expect(formatThousandths(-7)).toBe('-0.007');
    expect(formatThousandths(12500, 1)).toBe('12.5');
  });

  it('shows dates in ar-EG and leaves unreadable ones as they are', () => {
    expect(formatDateNumeric('2026-08-30T10:00:00.000Z')).toMatch(/[٠-٩]/);
    expect(formatDateNumeric('not a date')).toBe('not a date');
    expect(formatDateNumeric('')).toBe('—');
  });
});

describe('StatusBadge', () => {
  it.each([
    ['LOW_STOCK', 'مخزون منخفض جداً', '⚠️', true],
    ['ONLINE', 'متصل بالخادم', '●', false],
    ['SYNCING', 'جاري المزامنة', '🔄', true],
    ['SHIPPED', 'SHIPPED', '📌', false],
    ['', 'غير محدد', '📌', false],
    ['constructor', 'constructor', '📌', false],
  ])('%s shows its label, mark and pulse', (status, label, mark, pulsing) => {
    const { container } = render(<StatusBadge status={status} />);
    const pill = container.firstElementChild as HTMLElement;
    expect(pill.textContent).toBe(`${mark}${label}`);
    expect(pill.classList.contains('qimo-pulse')).toBe(pulsing);
    if (mark === '📌') expect(pill.className).toContain('slate');
  });
});

describe('Modal', () => {
  function Harness() {
    const [open, setOpen] = useState(true);
    return (
      <>
        <button type="button">outside</button>
        <Modal open={open} title="عميل جديد" onClose={() => setOpen(false)}>
          <input aria-label="first" />
          <button type="button">last</button>
        </Modal>
      </>
    );
  }

  it('focuses its first field, keeps Tab inside and closes on Escape', () => {
    render(<Harness />);
    const dialog = screen.getByRole('dialog', { name: 'عميل جديد' });
    expect(document.activeElement).toBe(screen.getByLabelText('first'));
    screen.getByText('last').focus();
    fireEvent.keyDown(dialog, { key: 'Tab' });
    expect(document.activeElement).toBe(screen.getByLabelText('إغلاق'));
    fireEvent.keyDown(dialog, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(screen.getByText('last'));
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('closes on Escape when focus has left it, and only the top dialog answers', () => {
    const closed: string[] = [];
    render(
      <>
        <Modal open title="الأسفل" onClose={() => closed.push('bottom')}>
          <input aria-label="bottom field" />
        </Modal>
        <Modal open title="الأعلى" onClose={() => closed.push('top')}>
          <button type="button" disabled>
            saving
          </button>
        </Modal>
      </>,
    );
    (document.activeElement as HTMLElement | null)?.blur();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(closed).toEqual(['top']);
    // Tab from outside brings focus back into the top dialog.
    fireEvent.keyDown(document.body, { key: 'Tab' });
    expect(screen.getByRole('dialog', { name: 'الأعلى' }).contains(document.activeElement)).toBe(true);
  });
});
