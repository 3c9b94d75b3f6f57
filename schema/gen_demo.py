#!/usr/bin/env python3
"""Writes demo_backoffice.sql: the demo back office "db_gate.mdb".

Standard library only; the output depends on nothing but this file, so running
it again gives the same bytes. Usage: gen_demo.py [output path]
"""
import hashlib
import os
import sys

# Trading points of the demo; the shipped working database serves these two.
SHOP, CAFE = 1, 2
DEFAULT_BUYER = 10
SALE_ARTICL = 1

UNITS = [(1, "шт"), (2, "кг"), (3, "л"), (4, "уп")]
UNIT = {name: number for number, name in UNITS}

TOP_KATS = [
    (1, "Напитки"),
    (2, "Молочные продукты"),
    (3, "Мясо и колбасы"),
    (4, "Бакалея"),
    (5, "Хлеб и выпечка"),
    (6, "Овощи и фрукты"),
    (7, "Кондитерские изделия"),
    (8, "Бытовая химия"),
    (9, "Кухня"),
]

# Sub-categories: number, name, parent, kind, unit, product bases, brands, sizes,
# price range and how many goods to take from the combinations.
# Kinds: "pack" EAN-13 (every seventh EAN-8), "short" EAN-8, "weight" a weight
# code "25", "dish" no barcode (sold from the touch tiles at the cafe only).
SUB_KATS = [
    (11, "Соки и нектары", 1, "pack", "шт",
     ["Сок яблочный", "Сок апельсиновый", "Сок томатный", "Сок мультифруктовый",
      "Нектар персиковый", "Нектар вишнёвый"],
     ["Садочок", "Сандора", "Галичина"], ["0,2 л", "1 л"], (9.5, 36.0), 36),
    (12, "Вода минеральная", 1, "pack", "шт",
     ["Вода минеральная газированная", "Вода минеральная негазированная", "Вода питьевая"],
     ["Моршинская", "Миргородская", "Трускавецкая", "Боржоми"], ["0,5 л", "1,5 л"],
     (8.0, 42.0), 18),
    (13, "Газированные напитки", 1, "pack", "шт",
     ["Напиток «Кока-Кола»", "Напиток «Фанта»", "Напиток «Спрайт»", "Лимонад «Дюшес»",
      "Квас хлебный"],
     [""], ["0,5 л", "1 л", "2 л"], (11.0, 39.0), 15),
    (14, "Чай и кофе", 1, "pack", "уп",
     ["Чай чёрный", "Чай зелёный", "Кофе молотый", "Кофе растворимый"],
     ["Ахмад", "Гринфилд", "Якобс", "Нескафе"], ["100 г", "250 г"], (32.0, 189.0), 16),
    (15, "Пиво разливное", 1, "short", "л",
     ["Пиво светлое разливное", "Пиво тёмное разливное", "Квас разливной"],
     ["Оболонь", "Черниговское"], [""], (18.0, 34.0), 5),
    (21, "Молоко и кефир", 2, "pack", "шт",
     ["Молоко 2,5%", "Молоко 3,2%", "Кефир 1%", "Кефир 2,5%", "Ряженка 4%", "Простокваша"],
     ["Галичина", "Простоквашино", "Яготинское"], ["0,5 л", "0,9 л"], (11.5, 29.0), 22),
    (22, "Сыры весовые", 2, "weight", "кг",
     ["Сыр Голландский", "Сыр Российский", "Сыр Гауда", "Сыр Эдам", "Сыр Моцарелла",
      "Брынза", "Сыр Пармезан"],
     ["Звени Гора", "Клуб Сыра", "Комо"], [""], (118.0, 420.0), 14),
    (23, "Масло и сметана", 2, "pack", "шт",
     ["Масло сливочное 72,5%", "Масло сливочное 82,5%", "Сметана 15%", "Сметана 20%"],
     ["Галичина", "Президент", "Яготинское"], ["200 г", "400 г"], (14.0, 62.0), 16),
    (24, "Йогурты и творог", 2, "pack", "шт",
     ["Йогурт клубничный", "Йогурт персиковый", "Творог 5%", "Творог 9%",
      "Сырок глазированный"],
     ["Данон", "Галичина", "Бурёнка"], ["200 г"], (7.5, 36.0), 13),
    (31, "Колбасы", 3, "weight", "кг",
     ["Колбаса Докторская", "Колбаса Молочная", "Колбаса Сервелат", "Колбаса Салями",
      "Колбаса Краковская", "Ветчина Деликатесная", "Балык свиной"],
     ["Глобино", "Ятрань", "Алан"], [""], (96.0, 310.0), 17),
    (32, "Мясо охлаждённое", 3, "weight", "кг",
     ["Свинина шейка", "Свинина окорок", "Говядина вырезка", "Фарш домашний",
      "Куриное филе", "Куриные бёдра", "Куриные крылья"],
     [""], [""], (62.0, 240.0), 7),
    (33, "Сосиски и сардельки", 3, "pack", "уп",
     ["Сосиски Молочные", "Сосиски Венские", "Сардельки Свиные"],
     ["Глобино", "Ятрань"], ["500 г"], (38.0, 74.0), 6),
    (41, "Крупы", 4, "pack", "уп",
     ["Гречка", "Рис длиннозёрный", "Рис круглый", "Пшено", "Овсяные хлопья", "Перловка",
      "Манка"],
     ["Хуторок", "Жменька", "Терра"], ["1 кг"], (9.0, 36.0), 16),
    (42, "Макаронные изделия", 4, "pack", "уп",
     ["Спагетти", "Рожки", "Перья", "Вермишель", "Лапша яичная"],
     ["Макфа", "Чумак", "Барилла"], ["400 г"], (8.5, 41.0), 12),
    (43, "Мука, сахар, соль", 4, "pack", "уп",
     ["Мука пшеничная высшего сорта", "Сахар-песок", "Сахар рафинад", "Соль поваренная"],
     ["Хуторок", "Добрый дом"], ["1 кг"], (4.0, 24.0), 8),
    (44, "Консервы", 4, "pack", "шт",
     ["Горошек зелёный", "Кукуруза сладкая", "Тушёнка говяжья", "Шпроты в масле",
      "Сайра натуральная", "Паста томатная"],
     ["Верес", "Бондюэль", "Кухмастер"], [""], (14.0, 68.0), 15),
    (45, "Масло растительное", 4, "pack", "шт",
     ["Масло подсолнечное рафинированное", "Масло подсолнечное нерафинированное",
      "Масло оливковое"],
     ["Олейна", "Щедрый дар", "Чумак"], ["1 л"], (27.0, 165.0), 8),
    (46, "Соусы и специи", 4, "pack", "шт",
     ["Майонез Провансаль", "Кетчуп томатный", "Горчица", "Перец чёрный молотый",
      "Лавровый лист"],
     ["Чумак", "Торчин", "Камис"], [""], (5.0, 32.0), 13),
    (51, "Хлеб", 5, "pack", "шт",
     ["Хлеб Украинский", "Батон Нарезной", "Хлеб Бородинский", "Хлеб Дарницкий",
      "Багет французский", "Лаваш армянский"],
     ["Киевхлеб", "Хлебный дом"], [""], (6.5, 19.0), 10),
    (52, "Выпечка", 5, "short", "шт",
     ["Булочка с маком", "Круассан с шоколадом", "Пирожок с капустой", "Пирожок с вишней",
      "Слойка с творогом"],
     [""], [""], (4.5, 16.0), 5),
    (61, "Овощи", 6, "weight", "кг",
     ["Картофель", "Морковь", "Лук репчатый", "Капуста белокочанная", "Свёкла", "Огурцы",
      "Помидоры", "Перец болгарский", "Чеснок", "Кабачки"],
     [""], [""], (5.0, 85.0), 10),
    (62, "Фрукты", 6, "weight", "кг",
     ["Яблоки Голден", "Яблоки Симиренко", "Груши", "Бананы", "Апельсины", "Мандарины",
      "Лимоны", "Виноград", "Киви"],
     [""], [""], (14.0, 95.0), 9),
    (63, "Сезонные товары", 6, "pack", "шт", [], [""], [""], (1.0, 1.0), 0),
    (71, "Конфеты весовые", 7, "weight", "кг",
     ["Конфеты «Ромашка»", "Конфеты «Красный мак»", "Конфеты «Вечерний Киев»",
      "Конфеты «Птичье молоко»", "Карамель «Гусиные лапки»", "Ирис «Золотой ключик»"],
     ["Рошен", "АВК"], [""], (88.0, 260.0), 10),
    (72, "Печенье и вафли", 7, "pack", "шт",
     ["Печенье «Юбилейное»", "Печенье овсяное", "Крекер солёный", "Вафли «Артек»",
      "Пряники мятные"],
     ["Рошен", "Конти", "Бисквит-Шоколад"], ["200 г"], (9.0, 34.0), 13),
    (73, "Шоколад", 7, "short", "шт",
     ["Шоколад молочный", "Шоколад горький 72%", "Шоколад с орехами", "Батончик шоколадный"],
     ["Рошен", "Милка", "Корона", "Свиточ"], [""], (12.0, 58.0), 14),
    (81, "Моющие средства", 8, "pack", "шт",
     ["Средство для мытья посуды", "Стиральный порошок", "Мыло туалетное",
      "Средство для стёкол"],
     ["Фейри", "Гала", "Ариэль", "Мистер Мускул"], [""], (12.0, 140.0), 12),
    (82, "Бумажная продукция", 8, "pack", "уп",
     ["Бумага туалетная", "Салфетки бумажные", "Полотенца бумажные"],
     ["Киевская", "Обухов", "Зева"], [""], (9.0, 52.0), 8),
    (91, "Горячие блюда", 9, "dish", "шт",
     ["Борщ украинский", "Солянка мясная", "Вареники с картофелем", "Вареники с вишней",
      "Котлета по-киевски", "Пельмени домашние", "Жаркое по-домашнему",
      "Деруны со сметаной", "Голубцы"],
     [""], [""], (38.0, 120.0), 9),
    (92, "Салаты", 9, "dish", "шт",
     ["Салат «Оливье»", "Салат «Цезарь»", "Салат «Греческий»", "Винегрет",
      "Салат из свежих овощей", "Сельдь под шубой"],
     [""], [""], (32.0, 95.0), 6),
    (93, "Напитки бара", 9, "dish", "шт",
     ["Кофе эспрессо", "Кофе американо", "Капучино", "Чай чёрный, чашка",
      "Чай зелёный, чашка", "Компот", "Узвар"],
     [""], [""], (12.0, 42.0), 7),
    (94, "Десерты", 9, "dish", "шт",
     ["Торт «Киевский», кусок", "Блинчики с творогом", "Сырники со сметаной",
      "Мороженое пломбир"],
     [""], [""], (28.0, 64.0), 4),
]

# The cafe sells what it cooks and pours; the shop the rest.
CAFE_ONLY_KATS = {15, 91, 92, 93, 94}

POINTS = [
    # number, name, closed, post, address, saldo, card, card_activated, discount
    (SHOP, "Торговый зал", 0, 0, "г. Киев, ул. Садовая, 12", 0.0, None, 0, 0.0),
    (CAFE, "Кафе «Колосок»", 0, 0, "г. Киев, ул. Садовая, 12", 0.0, None, 0, 0.0),
    (3, "Летняя площадка", 1, 0, "г. Киев, ул. Садовая, 12", 0.0, None, 0, 0.0),
    (DEFAULT_BUYER, "Розничный покупатель", 0, 1, "", 0.0, None, 0, 0.0),
    (11, "Иванов Иван Иванович", 0, 1, "г. Киев, ул. Лесная, 5, кв. 14", 0.0, 1, 1, 0.05),
    (12, "Петренко Ольга Николаевна", 0, 1, "г. Киев, пр. Победы, 40, кв. 7", 0.0, 2, 1, 0.1),
    (13, "Сидоренко Пётр Васильевич", 0, 1, "г. Ирпень, ул. Мира, 3", 0.0, 3, 0, 0.07),
    (14, "ООО «Ресторан-Сервис»", 0, 2, "г. Киев, ул. Заводская, 8", -1250.5, None, 0, 0.0),
    (15, "ЧП Коваленко А. С.", 1, 2, "г. Киев, ул. Речная, 21", 0.0, None, 0, 0.0),
]

ARTICLS = [
    # number, name, closed, act_pass
    (SALE_ARTICL, "Розничная продажа", 0, 1),
    (2, "Продажа в кафе", 0, 1),
    (3, "Безналичная продажа", 0, 1),
    (4, "Оптовая продажа", 1, 1),
]

ALL_RIGHTS = (1, 1, 1, 1, 1, 1)
NO_RIGHTS = (0, 0, 0, 0, 0, 0)

USERS = [
    # number, login, password, stored form, cash_report_access, admin, negative_rests,
    # rights per point, what the user is for
    (1, "фылк", "фылк", "ver2", 1, 1, 1, {SHOP: ALL_RIGHTS, CAFE: ALL_RIGHTS},
     "administrator, every right at both points"),
    (2, "петрова", "2024", "old", 1, 0, 1, {SHOP: ALL_RIGHTS, CAFE: ALL_RIGHTS},
     "cashier with every right at both points"),
    (3, "кассир", "1111", "old", 0, 0, 0, {SHOP: NO_RIGHTS},
     "cashier without rights"),
    (4, "контролер", "5555", "ver2", 1, 0, 0, {},
     "cash totals only"),
    (5, "админ", "7777", "ver2", 0, 1, 0, {},
     "administrator without rights: the settings only"),
]


class Lcg:
    """A fixed pseudo-random sequence, the same on every Python."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) % 2147483648
        return self.state

    def unit(self):
        return self.next() / 2147483648.0

    def below(self, n):
        return self.next() * n // 2147483648


def ean_check(digits):
    """Check digit of an EAN-8 or EAN-13 body (7 or 12 digits)."""
    total = 0
    for position, ch in enumerate(reversed(digits)):
        total += int(ch) * (3 if position % 2 == 0 else 1)
    return str((10 - total % 10) % 10)


def ean(body):
    assert body.isdigit() and len(body) in (7, 12), body
    return body + ean_check(body)


def old_hash(password):
    """Legacy form: each Windows-1251 byte b replaced by 256 - b."""
    data = password.encode("cp1251")
    return bytes(256 - b for b in data).decode("cp1251")


def digest_form(password):
    return "ver2" + hashlib.md5(password.encode("cp1251")).hexdigest()


def sql_text(value):
    if value is None:
        return "NULL"
    value.encode("cp1251")  # every text must survive the exchange files
    if all(ord(c) >= 32 and not 0x7F <= ord(c) <= 0x9F for c in value):
        return "'" + value.replace("'", "''") + "'"
    # control characters, as the legacy password form produces
    return "char(" + ", ".join(str(ord(c)) for c in value) + ")"


def sql_num(value):
    if isinstance(value, int):
        return str(value)
    text = "%.3f" % value
    text = text.rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def sql_value(value):
    if value is None or isinstance(value, str):
        return sql_text(value)
    return sql_num(value)


def insert(out, table, columns, rows):
    out.append("INSERT INTO %s (%s) VALUES" % (table, ", ".join(columns)))
    lines = ["    (" + ", ".join(sql_value(v) for v in row) + ")" for row in rows]
    out.append(",\n".join(lines) + ";")
    out.append("")


def price(rng, low, high):
    p = low + (high - low) * rng.unit()
    p = round(p, 1)
    if rng.unit() < 0.5:
        p -= 0.01
    return round(max(p, 0.5), 2)


def goods_names(bases, brands, sizes, count):
    """The first count names of the combinations brand × size × base."""
    combos = []
    for brand in brands:
        for size in sizes:
            for base in bases:
                name = base
                if brand:
                    name += " «%s»" % brand
                if size:
                    name += " " + size
                combos.append((name, sizes.index(size) if size else 0))
    return combos[:count]


def goods_barcodes(kind, kat, tovar_number, serials):
    """The barcodes a goods item carries in tovar_code."""
    if kind == "weight":
        serials["plu"] += 1
        # zeros in place of the weight, no check digit: the look-up drops the
        # last character of the 12-character form and puts a wildcard there
        return ["25%05d00000" % serials["plu"]]
    if kind == "short" or (kind == "pack" and tovar_number % 7 == 0):
        serials["ean8"] += 1
        return [ean("482%04d" % serials["ean8"])]
    if kind == "pack":
        codes = [ean("482%04d%05d" % (1000 + kat, tovar_number))]
        if tovar_number % 25 == 3:
            # a second label from another supplier
            codes.append(ean("482%04d%05d" % (9000 + kat, tovar_number)))
        return codes
    return []


def check_barcodes(codes):
    # The look-up ignores the last character, so no two codes of one length
    # may agree in all the others; cards ("28") and weight codes ("25") are apart.
    bodies = [(len(c), c[:-1]) for c in codes]
    assert len(set(bodies)) == len(bodies), "two barcodes differ only in their last character"
    assert not any(c.startswith("28") for c in codes), "a goods barcode looks like a card"
    assert all(len(c) == 12 for c in codes if c.startswith("25")), "a weight code is not 12 long"


def build():
    rng = Lcg(20240117)
    kats = [(number, name, 0) for number, name in TOP_KATS]
    tovar, codes, reestr = [], [], []
    serials = {"ean8": 1000, "plu": 0}
    for (kat, kat_name, top, kind, unit, bases, brands, sizes,
         (low, high), count) in SUB_KATS:
        kats.append((kat, kat_name, top))
        for name, size_index in goods_names(bases, brands, sizes, count):
            number = len(tovar) + 1
            tovar.append((number, name, UNIT[unit], kat))
            base_price = round(price(rng, low, high) * (1 + 0.8 * size_index), 2)
            for code in goods_barcodes(kind, kat, number, serials):
                codes.append((len(codes) + 1, code, number))
            for point, kol, cost in batches(rng, kat, unit, number, base_price):
                reestr.append((len(reestr) + 1, point, number, kol, cost))
    check_barcodes([code for _, code, _ in codes])
    return kats, tovar, codes, reestr


def stock(rng, unit):
    if unit == "кг":
        return round(0.5 + 39.5 * rng.unit(), 3)
    if unit == "л":
        return float(10 + rng.below(41))
    return float(3 + rng.below(118))


def batches(rng, kat, unit, tovar_number, base_price):
    """Stock batches of one goods item: (point, kol, cena_rozn)."""
    if kat in CAFE_ONLY_KATS:
        places = [CAFE]
    else:
        roll = rng.unit()
        if roll < 0.05:
            places = []            # in the catalogue, not in stock
        elif roll < 0.10:
            places = [CAFE]
        elif roll < 0.35:
            places = [SHOP, CAFE]
        else:
            places = [SHOP]
    result = []
    for point in places:
        cost = base_price if point == SHOP else round(base_price * 1.1, 2)
        if kat in CAFE_ONLY_KATS and unit == "шт":
            kol = float(20 + rng.below(80))  # portions the kitchen can make
        else:
            kol = stock(rng, unit)
        result.append((point, kol, cost))
    if result and tovar_number % 41 == 0:
        result[0] = (result[0][0], 0.0, result[0][2])
    elif result and tovar_number % 53 == 0:
        short = -0.35 if unit == "кг" else -2.0
        result[0] = (result[0][0], short, result[0][2])
    elif result and result[0][0] == SHOP and rng.unit() < 0.08:
        # an older batch at the old price, smaller than the new one
        old_kol = round(result[0][1] * 0.3, 3) if unit == "кг" else float(1 + rng.below(5))
        result.append((SHOP, old_kol, round(base_price * 0.95, 2)))
    return result


def card(n):
    return ean("28%010d" % n)


def render():
    kats, tovar, codes, reestr = build()
    out = [
        "-- Demo back office \"db_gate.mdb\", written by gen_demo.py: edit that, not this.",
        "-- Load after backoffice.sql.",
        "--",
        "-- Users (login / password, stored form, what for):",
    ]
    for number, login, password, form, _, _, _, _, purpose in USERS:
        stored = "ver2 + MD5" if form == "ver2" else "legacy"
        out.append("--   %s / %s  (%s; %s)" % (login, password, stored, purpose))
    out += [
        "--",
        "-- Trading points %d \"%s\" and %d \"%s\"; default buyer %d; sale article %d."
        % (SHOP, POINTS[0][1], CAFE, POINTS[1][1], DEFAULT_BUYER, SALE_ARTICL),
        "-- Discount cards: %s active 5 %%, %s active 10 %%, %s not activated."
        % (card(1), card(2), card(3)),
        "-- Weight goods carry \"25\" + five digits + \"00000\"; scan them with the weight",
        "-- in grams in characters 8-12 and any check digit.",
        "",
        "BEGIN;",
        "",
    ]
    insert(out, "izmer", ["izmer_number", "izmer_name"], UNITS)
    insert(out, "kat", ["kat_number", "kat_name", "top_kat"], kats)
    insert(out, "point", ["point_number", "name_point", "closed", "post", "address", "saldo",
                          "card_number", "card_activated", "discount_card_percent"],
           [(n, name, closed, post, address, saldo,
             card(c) if c is not None else None, activated, discount)
            for n, name, closed, post, address, saldo, c, activated, discount in POINTS])
    insert(out, "articl", ["articl_number", "articl_name", "closed", "act_pass"], ARTICLS)
    insert(out, '"user"', ["user_number", "user_name", "user_passwd", "cash_report_access",
                           "admin", "negative_rests"],
           [(n, login, digest_form(pw) if form == "ver2" else old_hash(pw), cash, admin, neg)
            for n, login, pw, form, cash, admin, neg, _, _ in USERS])
    rights = [(n, point) + flags
              for n, _, _, _, _, _, _, per_point, _ in USERS
              for point, flags in sorted(per_point.items())]
    insert(out, "user_rights", ["user_number", "point_number", '"00edit"', '"00approve"',
                                '"07edit"', '"07approve"', '"04edit"', '"04approve"'], rights)
    insert(out, "tovar", ["tovar_number", "tovar_name", "izmer_number", "kat_number"], tovar)
    insert(out, "tovar_code", ["tovar_code_number", "tovar_bar_code", "tovar_number"], codes)
    insert(out, "reestr", ["reestr_number", "point_number", "tovar_number", "kol",
                           "cena_rozn"], reestr)
    out.append("COMMIT;")
    return "\n".join(out) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "demo_backoffice.sql")
    text = render()
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
