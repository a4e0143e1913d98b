// The toolkit's file and folder pickers in the station's language: their texts come from the
// catalogues that LoadToolkitTexts installs; their date column follows the default locale it sets.
#pragma once

#include <QDateTime>
#include <QString>

// From now on every picker the process shows writes its modification dates as PickerDateText
// does, in a column wide enough for them. The toolkit writes them in the process's own locale,
// which a running program cannot switch; the station's language sets only the default locale.
void FollowStationLocaleInPickers();

// A modification time in the default locale's short form.
QString PickerDateText(const QDateTime& time);
