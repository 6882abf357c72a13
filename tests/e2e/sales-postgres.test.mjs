// The sales scenario once more with the backend keeping its data in a
// PostgreSQL server (the shop database that several PCs share); every other
// suite runs on the embedded SQLite file.
process.env.QIMO_E2E_DATABASE = 'postgres';
await import('./sales.test.mjs');
