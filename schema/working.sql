-- The shipped working database "ShopTmp.mdb".
-- Declared type names are read back by the recordset layer as field types:
-- BIT Boolean, SMALLINT small whole, INTEGER whole, DOUBLE double, DATE/TIME/DATETIME
-- dates ('yyyy-MM-dd', 'HH:mm:ss', 'yyyy-MM-dd HH:mm:ss'), TEXT(n) text, LONGTEXT memo.
-- LONGTEXT rather than MEMO: SQLite gives MEMO numeric affinity and would turn "0012" into 12.

BEGIN;

-- One row, read afresh by every settings getter.
CREATE TABLE settings (
    program_type BIT,
    path_to_database LONGTEXT,
    point2_number INTEGER,
    articl_number INTEGER,
    path_to_output TEXT(255),
    path_to_fiscal_printer TEXT(255),
    name_my_firm TEXT(255),
    my_address TEXT(255),
    print_slips BIT,
    slip_width INTEGER,
    margin_left INTEGER,
    fp_enable BIT,
    fp_type INTEGER,
    fp_com INTEGER,
    allow_delete BIT,
    allow_minus BIT,
    conf_delete BIT,
    next_doc_number INTEGER,
    smen_begin BIT
);

CREATE TABLE point_access (
    point_number INTEGER PRIMARY KEY,
    fiscal_print BIT,
    rest_kassa DOUBLE,
    rest_kassa_fiscal DOUBLE,
    cashier INTEGER
);

-- Emptied for every check: AUTOINCREMENT keeps the check numbers rising.
CREATE TABLE nakl (
    nakl_number INTEGER PRIMARY KEY AUTOINCREMENT,
    point1_number INTEGER,
    point2_number INTEGER,
    date_utv DATE,
    date_nakl DATE,
    articl_number INTEGER,
    user_number INTEGER,
    sum_rozn DOUBLE,
    fiscal_document BIT DEFAULT 0
);

CREATE TABLE list (
    list_number INTEGER PRIMARY KEY AUTOINCREMENT,
    tovar_bar_code TEXT(50),
    tovar_name TEXT(255),
    izmer_name TEXT(50),
    kol DOUBLE,
    cena_rozn DOUBLE,
    reestr_number INTEGER,
    tovar_code_number INTEGER,
    point_number INTEGER
);

CREATE TABLE nakl_arh (
    nakl_number INTEGER PRIMARY KEY AUTOINCREMENT,
    nakl_number_master INTEGER,
    point1_number INTEGER,
    point2_number INTEGER,
    date_utv DATE,
    date_nakl DATE,
    nakl_time TIME,
    osn TEXT(255),
    articl_number INTEGER,
    sum_rozn DOUBLE,
    user_number INTEGER,
    fiscal_document BIT,
    nakl_type SMALLINT,
    discount_percent DOUBLE
);

CREATE TABLE list_arh (
    list_number INTEGER PRIMARY KEY AUTOINCREMENT,
    nakl_number INTEGER,
    tovar_bar_code TEXT(50),
    tovar_name TEXT(255),
    izmer_name TEXT(50),
    kol DOUBLE,
    cena_rozn DOUBLE,
    reestr_number INTEGER,
    tovar_code_number INTEGER,
    point_number INTEGER
);

-- The shift's checks: a check's documents, and a document's lines.
CREATE INDEX nakl_arh_nakl_number_master ON nakl_arh (nakl_number_master);
CREATE INDEX list_arh_nakl_number ON list_arh (nakl_number);

CREATE TABLE keyboard (
    Keyboard_number INTEGER PRIMARY KEY AUTOINCREMENT,
    Keycode INTEGER,
    Barcode TEXT(13),
    KeyDescribe TEXT(5)
);

-- Work table of the X and Z reports, rebuilt before each report.
CREATE TABLE nakl_report (
    point1_number INTEGER,
    fiscal_document BIT,
    nakl_type SMALLINT,
    articl_number INTEGER,
    user_number INTEGER,
    date_utv DATETIME,
    sum_rozn DOUBLE
);

-- Archive of the Z-report totals; appended only.
CREATE TABLE z_arh (
    point1_number INTEGER,
    fiscal_document BIT,
    nakl_type SMALLINT,
    date_utv DATE,
    sum_rozn DOUBLE,
    user_number INTEGER
);

-- Shift totals for the Z report. "First-date_utv" is the date of the group's
-- first document in key order. The columns are taken from the tables through
-- a join (not computed) so that they keep their declared types; the fiscal
-- desk (1) comes before the non-fiscal one within a point.
CREATE VIEW zQuery AS
SELECT g.point1_number AS point1_number,
       g.fiscal_document AS fiscal_document,
       g.nakl_type AS nakl_type,
       g.user_number AS user_number,
       f.date_utv AS "First-date_utv",
       g.total AS "Sum-sum_rozn"
FROM (SELECT point1_number, fiscal_document, nakl_type, user_number,
             min(nakl_number) AS first_number, sum(sum_rozn) AS total
      FROM nakl_arh
      GROUP BY point1_number, fiscal_document, nakl_type, user_number) AS g
JOIN nakl_arh AS f ON f.nakl_number = g.first_number
ORDER BY g.point1_number, g.fiscal_document DESC, g.nakl_type, g.user_number;

-- Source of the receipt slip: the open check's lines with its one header.
CREATE VIEW ShopSlip_Query AS
SELECT list.tovar_name AS tovar_name,
       list.kol AS kol,
       list.cena_rozn AS c_rozn,
       nakl.nakl_number AS nakl_number,
       nakl.user_number AS user_number
FROM list CROSS JOIN nakl
ORDER BY list.list_number;

-- Shipped values; the trading points, buyer and article are those of the demo back office.
INSERT INTO settings (program_type, path_to_database, point2_number, articl_number,
    path_to_output, path_to_fiscal_printer, name_my_firm, my_address,
    print_slips, slip_width, margin_left, fp_enable, fp_type, fp_com,
    allow_delete, allow_minus, conf_delete, next_doc_number, smen_begin)
VALUES (0, 'Provider=Microsoft.Jet.OLEDB.4.0;Data Source=db_gate.mdb;Persist Security Info=False',
    10, 1, '', '', 'Магазин «Колосок»', 'г. Киев, ул. Садовая, 12',
    0, 2, 0, 0, 1, 1,
    1, 1, 0, 0, 1);

INSERT INTO point_access (point_number, fiscal_print, rest_kassa, rest_kassa_fiscal, cashier)
VALUES (1, 1, 0, 0, 0),
       (2, 0, 0, 0, 0);

-- The program empties nakl and adds a fresh header at every start.
INSERT INTO nakl (point1_number, point2_number, date_utv, date_nakl, articl_number,
    user_number, sum_rozn, fiscal_document)
VALUES (0, 10, date('now', 'localtime'), date('now', 'localtime'), 1, 0, 0, 0);

COMMIT;
