-- The back-office tables that the workstation reads (it never writes them),
-- with plain indexes on their look-up columns, as any tool may make them:
-- the look-ups ignore letter case themselves. The demo data is in demo_backoffice.sql.

BEGIN;

CREATE TABLE "user" (
    user_number INTEGER PRIMARY KEY,
    user_name TEXT(50),
    -- "ver2" + MD5 hex of the Windows-1251 bytes, or the older byte-complement form
    user_passwd TEXT(255),
    cash_report_access BIT,
    admin BIT,
    negative_rests BIT
);
CREATE INDEX user_user_name ON "user" (user_name);

-- A user's rights at one trading point; non-zero is granted.
CREATE TABLE user_rights (
    user_number INTEGER,
    point_number INTEGER,
    "00edit" BIT,
    "00approve" BIT,
    "07edit" BIT,
    "07approve" BIT,
    "04edit" BIT,
    "04approve" BIT
);
CREATE UNIQUE INDEX user_rights_user_point ON user_rights (user_number, point_number);

-- Trading points (post 0) and counterparties (post not 0) with their discount cards.
CREATE TABLE point (
    point_number INTEGER PRIMARY KEY,
    name_point TEXT(255),
    closed BIT,
    post INTEGER,
    address TEXT(255),
    saldo DOUBLE,
    card_number TEXT(50),
    card_activated BIT,
    discount_card_percent DOUBLE
);
CREATE INDEX point_card_number ON point (card_number);

CREATE TABLE articl (
    articl_number INTEGER PRIMARY KEY,
    articl_name TEXT(255),
    closed BIT,
    act_pass SMALLINT
);

CREATE TABLE izmer (
    izmer_number INTEGER PRIMARY KEY,
    izmer_name TEXT(50)
);

-- Category tree; top_kat 0 is the top level.
CREATE TABLE kat (
    kat_number INTEGER PRIMARY KEY,
    kat_name TEXT(255),
    top_kat INTEGER
);
CREATE INDEX kat_top_kat ON kat (top_kat);

CREATE TABLE tovar (
    tovar_number INTEGER PRIMARY KEY,
    tovar_name TEXT(255),
    izmer_number INTEGER,
    kat_number INTEGER
);
CREATE INDEX tovar_kat_number ON tovar (kat_number);

-- Barcodes; a weight code is stored as "25", the goods part and five zeros.
CREATE TABLE tovar_code (
    tovar_code_number INTEGER PRIMARY KEY,
    tovar_bar_code TEXT(50),
    tovar_number INTEGER
);
CREATE INDEX tovar_code_bar_code ON tovar_code (tovar_bar_code);
CREATE INDEX tovar_code_tovar ON tovar_code (tovar_number);

-- Stock batches per trading point with their retail prices.
CREATE TABLE reestr (
    reestr_number INTEGER PRIMARY KEY,
    point_number INTEGER,
    tovar_number INTEGER,
    kol DOUBLE,
    cena_rozn DOUBLE
);
CREATE INDEX reestr_tovar_point ON reestr (tovar_number, point_number);

COMMIT;
