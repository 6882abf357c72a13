import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { expect, it } from 'vitest';
import type { Customer } from '../customers/types';
import { CustomerPicker } from './CustomerPicker';

const customers: Customer[] = [{ id: 'c1', name: 'مطبعة الشروق', phone: '0109' }];

function Form() {
  const [value, setValue] = useState('');
  return (
    <>
      <input aria-label="حقل آخر" />
      <CustomerPicker id="picker" customers={customers} value={value} onChange={setValue} />
    </>
  );
}

const pause = (ms: number) => act(() => new Promise((resolve) => setTimeout(resolve, ms)));

it('a quick return to the field keeps the list open: the earlier leave does not close it under the typing', async () => {
  const user = userEvent.setup({ delay: null });
  render(<Form />);
  const picker = screen.getByRole('combobox');
  await user.click(picker);
  await user.click(screen.getByLabelText('حقل آخر'));
  await user.type(picker, 'الشروق');
  await pause(250);
  expect(screen.getByRole('option', { name: /مطبعة الشروق/ })).toBeTruthy();

  await user.click(screen.getByLabelText('حقل آخر'));
  await pause(250);
  expect(screen.queryByRole('option')).toBeNull();
});
