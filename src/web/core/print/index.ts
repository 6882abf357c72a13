export { PrintSheet, PrintRows, PRINT_TEXT, PRINT_LAYOUTS, type PrintLayout, type PrintSheetProps } from './PrintSheet';
