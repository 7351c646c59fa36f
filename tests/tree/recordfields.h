#pragma once

// Every field of an item record as text, so that two records compare field
// for field and a difference names the field.

#include "framework/kprops.h"
#include "tree/myitem.h"

#include <QStringList>

// A list's entries, each with its name, value and both extras.
inline QString ListText(const KPROPS& list) {
    QString text;
    for (int i = 0; i < list.Count(); ++i) {
        const KPROP* entry = list.At(i);
        text += QStringLiteral("[%1=%2|%3|%4]")
                    .arg(entry->name, entry->value, entry->extra1, entry->extra2);
    }
    return text;
}

// Every field of a record but its item id.
inline QStringList RecordFields(const CMyItem& item) {
    return {item.ID,
            QString(QChar(item.ItemType)),
            QString::number(item.ImageIdx),
            item.GetLabel(),
            ListText(item.Parts),
            QString::number(item.SelectedTab),
            QString::number(item.PanelParts),
            QString::number(item.PanelDialog),
            item.TreeURL,
            item.FullPath,
            QStringLiteral("%1/%2/%3/%4")
                .arg(item.File.Mode)
                .arg(item.File.Bytes)
                .arg(item.File.LastModified)
                .arg(item.File.Owner),
            item.SmartDelim,
            QString::number(item.SmartMax),
            QString::number(item.SmartRepeat),
            item.SmartSuffix,
            QString::number(item.SmartFolder),
            QString::number(item.RefreshSecs),
            ListText(item.Attributes),
            QString::number(item.Count),
            item.GetHelpURL(),
            item.GetHoverText(),
            item.GetMenuName(),
            item.GetDragType()};
}
