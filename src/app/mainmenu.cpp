#include "app/mainmenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

const std::vector<MainMenuRow>& MainMenuRows() {
  static const std::vector<MainMenuRow> rows = {
      {0, 0, "系统"},
      {1, 0, "加入自选股"},
      {2, 32944, "总自选股\tCtrl+Z"},
      {1, 32839, "技术分析(&E)\tEnter"},
      {1, 0, nullptr},
      {1, 32925, "重新登录"},
      {1, 57665, "退出(&X)"},

      {0, 0, "查看"},
      {1, 59393, "状态栏(&S)"},
      {1, 0, nullptr},
      {1, 52797, "类型转换(&T)\tF8"},
      {1, 32895, "自动翻页(&P)\tCtrl+PgDn"},
      {1, 0, nullptr},
      {1, 32931, "基本行情(&1)"},
      {1, 0, "基本信息"},
      {2, 32932, "股本结构(&2)"},
      {2, 32933, "资产负债(&3)"},
      {2, 32934, "企业利润(&4)"},
      {2, 32816, "基本资料(B)\tF10"},
      {1, 32973, "切换行情/财务\tCtrl+W"},
      {1, 32935, "恢复表项(&5)"},
      {1, 0, nullptr},
      {1, 32979, "自选股(&Z)\tF6"},
      {1, 32929, "综合排名(&H)\t81"},
      {1, ID_NINE_SHOW_VIEW, "综合排名窗口(&R)"},
      {1, 0, nullptr},
      {1, 32805, "全屏显示\tAlt+Enter"},

      {0, 0, "工具"},
      {1, 32888, "预警系统(&Y)\tCtrl+A"},
      {1, 33003, "选股器(&X)"},
      {1, 42818, "条件选股(&C)\tF7"},
      {1, 32918, "条件选股评测(&O)\tCtrl+F7"},
      {1, 0, nullptr},
      {1, 32827, "公式管理(&F)\tCtrl+F"},
      {1, 32828, "数据管理(&D)\tCtrl+D"},
      {1, 32923, "板块管理(&B)\tCtrl+B"},
      {1, 33029, "自选管理(&S)\tCtrl+S"},
      {1, 0, nullptr},
      {1, 32852, "大单提取(&F)"},
      {1, 32829, "委托交易(&Z)\tF12"},
      {1, 32831, "投资管理(&T)"},
      {1, 0, nullptr},
      {1, 32924, "数据下载(&S)"},
      {1, 0, nullptr},
      {1, 32958, "清除当日数据"},
      {1, 32972, "计算器(&J)\tCtrl+J"},
      {1, 32817, "系统设置(&O)\tCtrl+O"},

      {0, 0, "资讯"},
      {1, 33041, "题材挖掘"},
      {1, 33042, "大势研判"},
      {1, 33043, "游资风向标"},
      {1, 33044, "宏观经济"},
      {1, 33045, "基金分析"},

      {0, 0, "选股"},
      {1, 33046, "选股雷池"},
      {1, 33047, "技术选股"},

      {0, 0, "数据"},
      {1, 33048, "板块涨幅"},
      {1, 32995, "资金流向"},
      {1, 33050, "DDE行情"},
      {1, 33051, "个股解析"},
      {1, 33052, "即时大单"},

      {0, 0, "全球"},
      {1, 33053, "全球行情"},
      {1, 33054, "黄金行情"},
      {1, 33055, "期货行情"},
      {1, 33056, "外汇行情"},

      {0, 0, "测评"},
      {1, 33057, "每日一股"},
      {1, 33058, "个股评级"},
      {1, 33059, "机构评测"},

      {0, 0, "帮助"},
      {1, 57664, "关于(&A)..."},
      {1, 33028, "风险提示"},
  };
  return rows;
}

void FillMenuRows(const std::vector<MainMenuRow>& rows, QObject* owner,
                  const std::function<QMenu*(const QString&)>& addTop,
                  const std::function<void(QMenu*)>& hook, const std::function<void(int)>& onCommand) {
  QMenu* popup = nullptr;
  QMenu* sub = nullptr;
  for (const MainMenuRow& r : rows) {
    const QString text = r.text ? QString::fromUtf8(r.text) : QString();
    if (r.level == 0) {
      popup = addTop(text);
      hook(popup);
      sub = nullptr;
      continue;
    }
    QMenu* into = r.level == 2 ? sub : popup;
    if (!into) continue;
    if (r.id == 0 && !r.text) {
      into->addSeparator();
    } else if (r.id == 0) {
      sub = into->addMenu(text);
      hook(sub);
    } else {
      QAction* a = new QAction(text, into);
      a->setData(r.id);
      into->addAction(a);
      QObject::connect(a, &QAction::triggered, owner, [onCommand, id = r.id] { onCommand(id); });
    }
  }
}

void BuildMainMenu(QMenuBar* bar, const std::function<void(int)>& onCommand,
                   const std::function<void(QMenu*)>& aboutToShow) {
  FillMenuRows(
      MainMenuRows(), bar, [bar](const QString& text) { return bar->addMenu(text); },
      [&](QMenu* m) { QObject::connect(m, &QMenu::aboutToShow, bar, [aboutToShow, m] { aboutToShow(m); }); },
      onCommand);
}

QAction* FindMenuAction(QMenuBar* bar, int id) {
  std::function<QAction*(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) -> QAction* {
    for (QAction* a : actions) {
      if (a->menu()) {
        if (QAction* found = find(a->menu()->actions())) return found;
      } else if (a->data().isValid() && a->data().toInt() == id) {
        return a;
      }
    }
    return nullptr;
  };
  return bar ? find(bar->actions()) : nullptr;
}
