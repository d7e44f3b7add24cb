#pragma once

#include <QIdentityProxyModel>

class QFileDialog;

// The folder picker's sizes and dates in the program's locale (QtInFrench.h): Qt's file model
// writes them in the system's, in English under the C or en_US locales.
class PickerDetails final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& Index, int Role) const override;
};

// Widens the columns of the picker's detail view that are too narrow for their headers: Qt sizes
// them for its English ones, and cuts « Dernière modification ». Wider ones, as the user left them
// in an earlier picker, stay; the name column takes what the others leave of the view.
void WidenColumnsForTheirHeaders(QFileDialog& Picker);
