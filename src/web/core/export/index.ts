export { toCsv, downloadCsv, localDateText, localDateTimeText, withinDates, type CsvCell } from './csv';
export { ExportButton, EXPORT_TEXT, type CsvTable, type ExportButtonProps } from './ExportButton';
export { PeriodExport } from './PeriodExport';
