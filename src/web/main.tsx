import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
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
