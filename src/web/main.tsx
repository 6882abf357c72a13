import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
// The fonts come with the product (served from the asset table and by the
// service), so no screen waits on the internet.
import '@fontsource-variable/cairo/wght.css';
import '@fontsource/tajawal/400.css';
import '@fontsource/tajawal/500.css';
import '@fontsource/tajawal/700.css';
import '@fontsource/tajawal/800.css';
import './core/frame/styles.css';
import { App } from './core/frame/App';
import { ErrorBoundary } from './core/frame/ErrorBoundary';
import { installArabicValidation } from './core/ui/validation';

installArabicValidation();

const rootElement = document.getElementById('root');
if (rootElement) {
  createRoot(rootElement).render(
    <StrictMode>
      <ErrorBoundary>
        <App />
      </ErrorBoundary>
    </StrictMode>,
  );
}
