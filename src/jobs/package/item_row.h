// The facts of one item as the seller tool's CSV row holds them: every field of the row that is
// not a fixed value of the layout. The package step gathers them and the CSV file writes them.
#pragma once

#include "base/types.h"

namespace kelvrane {

struct ItemRow {
  Text title;           // 宝贝名称
  Text category;        // 宝贝类目
  Text shopId;          // 店铺类目
  Text province;        // 省
  Text city;            // 城市
  Text price;           // 宝贝价格
  Text startTime;       // 开始时间: when the description was read
  Text description;     // 宝贝描述
  Text propertyValues;  // 宝贝属性
  Text modifiedTime;    // 修改时间: when the pictures were stored
  Text pictures;        // 新图片: the main picture entries, then the property picture ones
  Text combinations;    // 销售属性组合
  Text brandAndModel;   // 用户输入名-值对
  Text aliases;         // 销售属性别名
};

}  // namespace kelvrane
