// The history's list model on its own, under Qt's model tester: every calculation kept (repeats
// too), newest first, each added as one row at the top, and nothing offered outside its rows and
// its text roles.
#include "calculator/historymodel.h"

#include <QAbstractItemModelTester>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// The model tester tells of a broken rule as a warning of its own category: each one fails the
// test that is running, where GoogleTest sees it.
class ModelTesterFailures {
public:
    ModelTesterFailures() { previous() = qInstallMessageHandler(&handle); }
    ~ModelTesterFailures() { qInstallMessageHandler(previous()); }
    ModelTesterFailures(const ModelTesterFailures&) = delete;
    ModelTesterFailures& operator=(const ModelTesterFailures&) = delete;

private:
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg && context.category != nullptr &&
            qstrcmp(context.category, "qt.modeltest") == 0)
            ADD_FAILURE() << "model tester: " << text.toStdString();
        else if (previous() != nullptr)
            previous()(type, context, text);
    }
};

class HistoryModelTest : public ::testing::Test {
protected:
    QStringList rows() const {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.data(model.index(row, 0)).toString();
        return out;
    }

    ModelTesterFailures failures; // before the tester, which checks the model as it is made
    kalnor::HistoryModel model;
    QAbstractItemModelTester tester{&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning};
};

TEST_F(HistoryModelTest, EveryEntryIsKeptNewestFirst) {
    EXPECT_EQ(model.rowCount(), 0);
    for (const char* entry : {"1+1", "2*3", "1+1", "", "1+1"})
        model.prepend(QString::fromUtf8(entry));
    EXPECT_EQ(rows(), (QStringList{"1+1", "", "1+1", "2*3", "1+1"}));
}

TEST_F(HistoryModelTest, EachEntryIsOneRowInsertedAtTheTop) {
    std::vector<std::pair<int, int>> inserted;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                     [&](const QModelIndex& parent, int first, int last) {
                         EXPECT_FALSE(parent.isValid());
                         inserted.emplace_back(first, last);
                     });
    for (int i = 0; i < 3; ++i)
        model.prepend(QStringLiteral("%1+1").arg(i));
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {0, 0}}));
    EXPECT_EQ(rows(), (QStringList{"2+1", "1+1", "0+1"}));
}

TEST_F(HistoryModelTest, OnlyItsRowsAndItsTextRolesHoldData) {
    model.prepend(QStringLiteral("7*6"));
    const QModelIndex entry = model.index(0, 0);
    EXPECT_EQ(model.data(entry, Qt::DisplayRole).toString(), QStringLiteral("7*6"));
    EXPECT_EQ(model.data(entry, Qt::EditRole).toString(), QStringLiteral("7*6"));
    for (int role : {int(Qt::ToolTipRole), int(Qt::DecorationRole), int(Qt::UserRole)})
        EXPECT_FALSE(model.data(entry, role).isValid()) << role;
    EXPECT_FALSE(model.index(1, 0).isValid());
    EXPECT_FALSE(model.index(0, 1).isValid());
    EXPECT_FALSE(model.data(QModelIndex()).isValid());
    EXPECT_EQ(model.rowCount(entry), 0); // a list: an entry has no rows of its own
}

// A blank entry (Enter on an empty box) is read as one: a screen reader says nothing of an empty
// row. The others are read as they show.
TEST_F(HistoryModelTest, ABlankEntryIsReadAsBlank) {
    model.prepend(QStringLiteral("1+2"));
    model.prepend(QString());
    EXPECT_EQ(model.data(model.index(0, 0), Qt::AccessibleTextRole).toString(),
              QStringLiteral("空欄"));
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QString());
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::AccessibleTextRole).isValid());
}

} // namespace
