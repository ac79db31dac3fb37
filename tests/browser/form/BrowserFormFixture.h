#pragma once

#include "BrowserFixture.h"

#include "browser/BrowserForm.h"
#include "browser/ReportCommand.h"
#include "browser/SearchPrompts.h"

#include <QListWidget>
#include <QObject>
#include <QTableView>
#include <QTest>

#include <memory>

namespace tarnwick::testing {

// The column and value a test has the search ask for, and what was asked.
class ScriptedPrompts final : public SearchPrompts {
public:
    std::optional<FileColumn> chooseColumn(QWidget *, const QPoint &) override
    {
        ++menus;
        return column;
    }
    std::optional<QString> askValue(QWidget *, const QString &title) override
    {
        asked << title;
        return value;
    }
    std::optional<FileColumn> column;
    std::optional<QString> value;
    int menus = 0;
    QStringList asked;
};

// The report requests the form hands on, instead of running a report.
struct RecordedReports {
    QList<ReportRequest> requests;
    BrowserForm::ReportRunner runner()
    {
        return [this](const ReportRequest &request, QWidget *) { requests << request; };
    }
};

template<class T>
T *child(BrowserForm &form, const char *name)
{
    T *widget = form.findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

inline int currentRow(BrowserForm &form)
{
    return child<QTableView>(form, "FILES")->currentIndex().row();
}

// A click on the category of that name, as the user makes it.
inline void clickCategory(BrowserForm &form, const QString &name)
{
    auto *list = child<QListWidget>(form, "Category_List");
    const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchExactly);
    QVERIFY(items.size() == 1);
    list->scrollToItem(items.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
}

// In from outside the window, then onto the widget, as a pointer moves.
inline void hover(QWidget *widget, QPoint position = {})
{
    QWidget *window = widget->window();
    QTest::mouseMove(window, QPoint(window->width() - 1, window->height() - 1));
    QTest::mouseMove(window, QPoint(0, 0));
    QTest::mouseMove(widget, position.isNull() ? widget->rect().center() : position);
}

// The standard catalogue's sources, and the box of a source without categories.
inline const QString cicaDescription = QStringLiteral("CICA Windows Internet Site");
inline const QString simtelDescription = QStringLiteral("SimTel Windows Archive");
inline const QString garboDescription = QStringLiteral("Garbo Windows Collection");
inline const QString utilPath = QStringLiteral("/ftp/pub/win3/util");
inline const QString noItems = QStringLiteral("There are no Items in the List.  Import some data!");

// The browser's own catalogue, and the form opened on it. Every scripted
// box must have come when the fixture goes.
class BrowserFormFixture : public BrowserFixture {
public:
    ~BrowserFormFixture() { scripted.dialogs.verifyDone(); }

    // Three sources: CICA with four categories (one without files), SimTel
    // with one, Garbo with none.
    void addStandardCatalogue()
    {
        addSource("CICA/Windows", cicaDescription, "ftp.cica.indiana.edu");
        addSource("SimTel/Win3", simtelDescription, "oak.oakland.edu");
        addSource("Garbo/Windows", garboDescription, "garbo.uwasa.fi");
        addCategory("CICA/Windows", "Utilities", utilPath, "12/01/95 21:40",
                    {{"1995-01-01", "a.zip", "Archiver A", false},
                     {"1995-02-01", "b.zip", "Better B", true},
                     {"1995-03-01", "c.zip", "Copy C", false},
                     {"1995-04-01", "d.zip", "Disk D", true},
                     {"1995-05-01", "e.zip", "Editor E", false}});
        addCategory("CICA/Windows", "Games", "/ftp/pub/win3/games", "11/30/95 08:15",
                    {{"1995-10-15", "cards.zip", "", false},
                     {"1995-11-30", "chess4.zip", "Chess with a 3D board", false}});
        addCategory("CICA/Windows", "Microsoft Access Files", "/ftp/pub/win3/access", "10/01/95 10:00",
                    {{"1995-09-01", "acc.zip", "Access add-in", true}});
        addCategory("CICA/Windows", "MicroSoft Word for Windows (WfW) Files", "/ftp/pub/win3/winword",
                    "09/01/95 09:00");
        addCategory("SimTel/Win3", "Only One", "/pub/simtel/win3", "01/02/96 03:04",
                    {{"1996-01-01", "one.zip", "First", true}, {"1996-01-02", "two.zip", "Second", false}});
    }

    std::unique_ptr<BrowserForm> openForm(const QString &description = cicaDescription,
                                          const QString &name = QStringLiteral("CICA/Windows"))
    {
        return BrowserFixture::openForm(description, name);
    }

    // The standard catalogue's browser on CICA, opened; null when it does not open.
    std::unique_ptr<BrowserForm> opened()
    {
        addStandardCatalogue();
        auto form = openForm();
        return form->openBrowser() ? std::move(form) : nullptr;
    }

    // The same, handing its report requests to `reports` instead of running them.
    std::unique_ptr<BrowserForm> reporting()
    {
        auto form = opened();
        if (form)
            form->setReportRunner(reports.runner());
        return form;
    }

    // The same as opened(), shown on the screen.
    std::unique_ptr<BrowserForm> shown()
    {
        auto form = opened();
        if (!form)
            return nullptr;
        form->show();
        return QTest::qWaitForWindowExposed(form.get()) ? std::move(form) : nullptr;
    }

    // A browser on a source of one category holding one new file.
    std::unique_ptr<BrowserForm> oneFile(const QString &address, const QString &path, const QString &name,
                                         const QString &description = QStringLiteral("desc"))
    {
        addSource("S", "The Source", address);
        addCategory("S", "Category", path, "", {{"1995-01-01", name, description, true}});
        auto form = openForm("The Source", "S");
        return form->openBrowser() ? std::move(form) : nullptr;
    }

    RecordedReports reports;
};

// The base of the browser form's test classes: a fixture of its own for
// every test function.
class BrowserFormTestCase : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<BrowserFormFixture> fx_;

private slots:
    void init()
    {
        fx_ = std::make_unique<BrowserFormFixture>();
        QVERIFY(fx_->create_ok);
    }
    void cleanup() { fx_.reset(); }
};

} // namespace tarnwick::testing
