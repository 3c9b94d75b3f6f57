#pragma once
// A program folder with the working database, a small back office of dishes
// at two served points (point 1 prints fiscally), the exchange and fiscal
// folders, and an open order.
#include "core/openrecordset.h"
#include "core/program.h"
#include "fixtures/program_folder.h"
#include "platform/context.h"
#include "restaurant/order.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

// Dishes: 100 "Борщ" (batch 1205 at point 1, 12.5), 101 "Чай" (batch 1301 at
// point 2, 4), 102 "Салат" (batch 1401 at point 1, 30.25), 103 "Торт" with no
// batch at a served point.
inline const char* const kRestaurantBackOffice =
    "insert into izmer (izmer_number, izmer_name) values (1, 'порц'), (2, 'шт');"
    "insert into kat (kat_number, kat_name, top_kat) values (9, 'Кухня', 0), (91, 'Супы', 9), (92, 'Пусто', 9);"
    "insert into tovar (tovar_number, tovar_name, izmer_number, kat_number) values"
    " (100, 'Борщ', 1, 91), (101, 'Чай', 2, 9), (102, 'Салат', 1, 9), (103, 'Торт', 2, 9);"
    "insert into reestr (reestr_number, point_number, tovar_number, kol, cena_rozn) values"
    " (1205, 1, 100, 10, 12.5), (1301, 2, 101, 50, 4), (1401, 1, 102, 3, 30.25), (1501, 7, 103, 9, 80);";

struct RestaurantFolder {
    std::unique_ptr<ProgramFolder> folder = std::make_unique<ProgramFolder>();
    restaurant::Restouran order;

    explicit RestaurantFolder(const QString& extraBackOffice = {}) {
        // Russian regional settings.
        platform::context().separators = platform::text::Separators{u',', u' ', u'.'};
        folder->installShippedWorkingDb();
        folder->installBackOffice(QString::fromUtf8(kRestaurantBackOffice) + extraBackOffice);
        QDir().mkpath(folder->path("grr"));
        QDir().mkpath(folder->path("fiscal"));
        local("update settings set path_to_output='" + folder->path("grr") + "', path_to_fiscal_printer='" +
              folder->path("fiscal") + "', next_doc_number=16, print_slips=0;"
              "delete from point_access;"
              "insert into point_access (point_number, fiscal_print, rest_kassa, rest_kassa_fiscal, cashier)"
              " values (1, 1, 0, 0, 0), (2, 0, NULL, 0, 0)");
        folder->openLocal();
        folder->openMain();
        order.OpenNaklData();
        EXPECT_TRUE(order.CreateNewGIN2());
    }

    void local(const QString& sql) const { folder->exec("ShopTmp.mdb", sql); }
    QString path(const QString& relative = {}) const { return folder->path(relative); }

    // One value of the working database.
    QVariant value(const QString& sql) const {
        core::Recordset rs = core::OpenStatic(sql, core::LocalConnection());
        return rs.eof() ? QVariant() : rs.value(0);
    }
    int count(const QString& table) const { return value("select count(*) from " + table).toInt(); }
    QStringList files(const QString& relative) const {
        return QDir(path(relative)).entryList(QDir::Files, QDir::Name);
    }
};

}  // namespace testsupport
