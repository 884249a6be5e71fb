-- A small stock list on the built-in engine: one table, a few rows, a
-- committed transaction, a rolled-back change and a report by group.
CREATE TABLE items (code CHAR(8) NOT NULL, name CHAR(30), grp CHAR(10), qty INT, price DOUBLE)
INSERT INTO items VALUES ('A100', 'Bolts, M6', 'hardware', 120, 0.15)
INSERT INTO items VALUES ('A200', 'Nuts, M6', 'hardware', 300, 0.05)
INSERT INTO items VALUES ('B100', 'Wood glue', 'supplies', 12, 4.5)
INSERT INTO items VALUES ('B200', 'Sandpaper', 'supplies', 40, 0.8)
COMMIT
UPDATE items SET qty = 0
ROLLBACK
SELECT code, name, qty, qty * price FROM items ORDER BY code
SELECT grp, COUNT(*), SUM(qty * price) FROM items GROUP BY grp
