// replaced as the chart control grows
