#pragma once

#include <QIdentityProxyModel>

// The folder picker's sizes and dates in the program's locale (QtInFrench.h): Qt's file model
// writes them in the system's, in English under the C or en_US locales.
class PickerDetails final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& Index, int Role) const override;
};
