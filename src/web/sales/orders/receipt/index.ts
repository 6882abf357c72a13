export { OrderReceipt, type OrderReceiptProps } from './OrderReceipt';
export { receiptOf, type OrderDetail, type Receipt, type ReceiptLayout } from './receiptModel';
