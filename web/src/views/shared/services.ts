// The names of the outside services as the interface shows them.
export const QRZ_NAME = 'QRZ.com';
// The QRZ logbook's web site, where its keys are made and its entries kept.
export const QRZ_LOGBOOK_SITE = 'logbook.qrz.com';
