export { OrderReceipt, type OrderReceiptProps } from './OrderReceipt';
export { receiptOf, type Receipt, type ReceiptLayout } from './receiptModel';
