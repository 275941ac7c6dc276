const parts = ["a;b", "c\\d;"];  // 窗口 ${x}
