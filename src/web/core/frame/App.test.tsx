import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { App } from './App';

describe('App', () => {
  it('renders the product title in Arabic', () => {
    render(<App />);
    expect(screen.getByRole('heading').textContent).toContain('نظام إدارة المطبعة والورشة');
  });
});
