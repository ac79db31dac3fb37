// Renders the report of a sample catalogue to a PDF, to look at it:
//   report_sample <folder> [new|all] [files]
// builds the catalogue in <folder>/cica, the answer table in <folder>/priv,
// writes <folder>/report.pdf and the preview window's first page as
// <folder>/preview.png, taken once the window has saved the report again
// under a long name, so its "Saved as" text shows as the user sees it.
#include "SampleCatalogue.h"

#include "browser/ReportPreview.h"
#include "browser/ReportRenderer.h"
#include "catalogue/CatalogueStore.h"
#include "catalogue/ReportAnswer.h"
#include "runtime/testing/ScriptedRuntime.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTextStream>

using namespace tarnwick;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        out << "usage: report_sample <folder> [new|all] [files]\n";
        return 2;
    }
    const QDir folder(args.at(1));
    const bool all = args.size() > 2 && args.at(2) == QLatin1String("all");
    const int files = args.size() > 3 ? args.at(3).toInt() : 120;
    const Aliases aliases(folder.filePath(QStringLiteral("cica")), folder.filePath(QStringLiteral("priv")));
    if (!QFileInfo::exists(folder.filePath(QStringLiteral("cica/FILES.DB")))) {
        if (const auto built = bench::buildSampleCatalogue(aliases, files); !built) {
            out << built.error << "\n";
            return 1;
        }
    }
    const std::unique_ptr<CatalogueStore> catalogue = openCatalogue(aliases);
    for (Table table : {Table::Source, Table::Category, Table::Files})
        catalogue->open(table);
    const std::unique_ptr<ReportAnswer> owned = catalogue->newAnswer();
    ReportAnswer &answer = *owned;
    const ReportSelection selection = all ? ReportSelection::AllFiles : ReportSelection::NewFiles;
    if (answer.build(QStringLiteral("CICA/Windows"), QStringLiteral("Desktop Utilities"), selection)
        != AnswerBuild::Built) {
        out << answer.lastError() << "\n";
        return 1;
    }
    ReportRenderer renderer(answer, selection, QDate::currentDate());
    const QString pdf = folder.filePath(QStringLiteral("report.pdf"));
    if (!renderer.writePdf(pdf, ReportRenderer::defaultPageLayout())) {
        out << renderer.lastError() << "\n";
        return 1;
    }
    renderer.paginate(ReportRenderer::defaultPageLayout());
    testing::ScriptedRuntime scripted;
    Runtime runtime = scripted.runtime();
    ReportPreview preview(runtime, renderer, aliases.priv());
    preview.show();
    if (!QTest::qWaitForWindowExposed(&preview))
        return 1;
    const QString deep = folder.filePath(QStringLiteral("priv/reports of the catalogue/Desktop Utilities"));
    QDir().mkpath(deep);
    preview.saveAsPdf(QDir(deep).filePath(QStringLiteral("newfiles-Desktop Utilities-%1.pdf")
                                              .arg(QDate::currentDate().toString(Qt::ISODate))));
    QTest::qWait(200);
    preview.grab().save(folder.filePath(QStringLiteral("preview.png")));
    out << pdf << ": " << renderer.rowCount() << " rows, " << renderer.pageCount() << " pages\n";
    return 0;
}
